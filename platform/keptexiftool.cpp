#include "platform/keptexiftool.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qs::keptexiftool {

namespace {

using Clock = std::chrono::steady_clock;

// How long an ending process may take to leave on its own before it is killed.
constexpr int kEndGraceMs = 2000;

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// One argument as a line of exiftool's argument file. A plain line loses its leading blanks
// and line ends and is a comment when it begins with "#"; such an argument goes as a
// "#[CSTR]" line, a C string, where exiftool however escapes "$" and "@" for its own use, so
// an argument that needs one and holds these cannot be sent (the caller's one-shot run takes
// it instead).
std::optional<QByteArray> argumentLine(const QString& argument) {
    const QByteArray bytes = QFile::encodeName(argument);
    const bool plain = !bytes.contains('\n') && !bytes.contains('\r') && !bytes.startsWith('#') &&
                       !(bytes.size() > 0 && std::isspace(uchar(bytes[0])));
    if (plain)
        return bytes + '\n';
    if (bytes.contains('$') || bytes.contains('@'))
        return std::nullopt;
    QByteArray line("#[CSTR]");
    for (const char c : bytes) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
    line += '\n';
    return line;
}

class Process {
public:
    std::mutex mutex; // held for a whole command, and while the process is ended
    Clock::time_point lastUse = Clock::now();

    ~Process() { end(); }

    bool running() const { return pid_ > 0; }

    Reply execute(const QString& program, const QStringList& arguments, int timeoutMs,
                  const std::function<void()>& meanwhile) {
        Reply reply;
        if (running() && program_ != program)
            end();
        if (!running() && !start(program))
            return reply;
        QByteArray text;
        for (const QString& argument : arguments) {
            const auto line = argumentLine(argument);
            if (!line)
                return reply;
            text += *line;
        }
        lastUse = Clock::now();
        const QByteArray marker = "{ready" + QByteArray::number(++serial_) + "}\n";
        text += "-execute" + QByteArray::number(serial_) + '\n';
        if (!send(text)) {
            end();
            return reply;
        }
        QByteArray received;
        QByteArray errors;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        auto nextMeanwhile = Clock::now() + std::chrono::milliseconds(kMeanwhileMs);
        for (;;) {
            const qsizetype at = received.indexOf(marker);
            if (at >= 0) {
                // What the command wrote to standard error is in its pipe by now.
                drain(errors_, errors);
                reply.answered = true;
                reply.output = received.left(at);
                reply.errors = errors;
                break;
            }
            int wait = -1;
            if (timeoutMs >= 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0) {
                    end();
                    return reply;
                }
                wait = int(left.count());
            }
            if (meanwhile) {
                const auto now = Clock::now();
                if (now >= nextMeanwhile) {
                    meanwhile();
                    nextMeanwhile = now + std::chrono::milliseconds(kMeanwhileMs);
                }
                wait = wait < 0 ? kMeanwhileMs : std::min(wait, kMeanwhileMs);
            }
            pollfd ready[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
            const int polled = ::poll(ready, 2, wait);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled == 0)
                continue;
            if (polled < 0) {
                end();
                return reply;
            }
            char chunk[65536];
            if (ready[1].revents & POLLIN) {
                const ssize_t got = ::read(errors_, chunk, sizeof chunk);
                if (got > 0)
                    errors.append(chunk, got);
            }
            if (ready[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::read(output_, chunk, sizeof chunk);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) { // the process died
                    end();
                    return reply;
                }
                received.append(chunk, got);
            }
        }
        lastUse = Clock::now();
        return reply;
    }

    // Asks the process to leave, and kills it when it does not within the grace time.
    void end() {
        if (!running())
            return;
        send("-stay_open\nFalse\n");
        closeFd(input_);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kEndGraceMs);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        closeFd(output_);
        closeFd(errors_);
    }

private:
    bool start(const QString& program) {
        int input[2];
        int output[2];
        int errors[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
            return false;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return false;
        }
        if (::pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
            for (int fd : {input[0], input[1], output[0], output[1]})
                ::close(fd);
            return false;
        }
        const QByteArray path = QFile::encodeName(program);
        const char* argv[] = {path.constData(), "-stay_open", "True", "-@", "-", nullptr};
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only calls that are safe between fork and exec. The process ends with the
            // thread that started it, and when the application dies.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(input[1], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(errors[1], STDERR_FILENO);
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(input[1]);
        ::close(output[1]);
        ::close(errors[1]);
        if (pid < 0) {
            ::close(input[0]);
            ::close(output[0]);
            ::close(errors[0]);
            return false;
        }
        pid_ = pid;
        input_ = input[0];
        output_ = output[0];
        errors_ = errors[0];
        program_ = program;
        serial_ = 0;
        return true;
    }

    // A process that has died makes this fail instead of raising SIGPIPE.
    bool send(const QByteArray& text) {
        qsizetype sent = 0;
        while (sent < text.size()) {
            const ssize_t n =
                ::send(input_, text.constData() + sent, size_t(text.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // What is waiting in the (non-blocking) pipe of standard error.
    static void drain(int fd, QByteArray& into) {
        char chunk[65536];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
            into.append(chunk, got);
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    QString program_;
    quint64 serial_ = 0;
};

// Every thread's process, and the thread that ends idle ones. The pool is never destroyed:
// threads may still end after the static objects are gone.
class Pool {
public:
    std::shared_ptr<Process> add() {
        auto process = std::make_shared<Process>();
        std::lock_guard lock(mutex_);
        all_.push_back(process);
        if (!reaper_.joinable())
            reaper_ = std::thread([this] { reap(); });
        return process;
    }

    void remove(const std::shared_ptr<Process>& process) {
        std::lock_guard lock(mutex_);
        all_.erase(std::remove(all_.begin(), all_.end(), process), all_.end());
    }

    std::vector<std::shared_ptr<Process>> snapshot() {
        std::lock_guard lock(mutex_);
        return all_;
    }

private:
    void reap() {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            for (const auto& process : snapshot()) {
                std::unique_lock lock(process->mutex, std::try_to_lock);
                if (lock.owns_lock() && process->running() &&
                    Clock::now() - process->lastUse > std::chrono::seconds(kIdleSeconds))
                    process->end();
            }
        }
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<Process>> all_;
    std::thread reaper_;
};

Pool& pool() {
    static Pool* const instance = new Pool;
    return *instance;
}

// The calling thread's process; it ends with the thread.
struct ThreadSlot {
    std::shared_ptr<Process> process;
    ~ThreadSlot() {
        if (!process)
            return;
        {
            std::lock_guard lock(process->mutex);
            process->end();
        }
        pool().remove(process);
    }
};
thread_local ThreadSlot slot;

Process& thisThreadsProcess() {
    if (!slot.process)
        slot.process = pool().add();
    return *slot.process;
}

} // namespace

Reply execute(const QString& program, const QStringList& arguments, int timeoutMs,
              const std::function<void()>& meanwhile) {
    Process& process = thisThreadsProcess();
    std::lock_guard lock(process.mutex);
    return process.execute(program, arguments, timeoutMs, meanwhile);
}

void endThisThread() {
    if (!slot.process)
        return;
    std::lock_guard lock(slot.process->mutex);
    slot.process->end();
}

void endAll() {
    for (const auto& process : pool().snapshot()) {
        std::lock_guard lock(process->mutex);
        process->end();
    }
}

int runningCount() {
    int running = 0;
    for (const auto& process : pool().snapshot()) {
        std::lock_guard lock(process->mutex);
        running += process->running() ? 1 : 0;
    }
    return running;
}

} // namespace qs::keptexiftool
