#include "platform/videoframes.h"

#include "platform/imagesource.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace qs::videoframes {

namespace {

int interrupted(void* opaque) {
    return static_cast<const QDeadlineTimer*>(opaque)->hasExpired() ? 1 : 0;
}

struct FormatClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// swscale's vector code writes whole blocks of pixels, so for many widths it writes past
// the end of a row of exactly width x 3 bytes; it is given a frame of FFmpeg's own
// allocator, whose rows are aligned and whose buffer is padded for that, and the picture is
// copied out of it. A frame that cannot be converted gives no picture.
QImage toImage(const AVFrame* frame) {
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return {};
    std::unique_ptr<SwsContext, ScaleFree> scaler(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    std::unique_ptr<AVFrame, FrameFree> rgb(av_frame_alloc());
    if (!rgb)
        return {};
    rgb->width = frame->width;
    rgb->height = frame->height;
    rgb->format = AV_PIX_FMT_RGB24;
    if (av_frame_get_buffer(rgb.get(), 0) < 0)
        return {};
    if (sws_scale_frame(scaler.get(), rgb.get(), frame) < 0)
        return {};
    return QImage(rgb->data[0], rgb->width, rgb->height, rgb->linesize[0], QImage::Format_RGB888)
        .copy();
}

bool isCover(const AVStream* stream) {
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// The video stream whose frames are the video's pictures, with its decoder: FFmpeg's best
// choice unless that is a cover, else the first other video stream that has a decoder.
// A song's cover (an MP3's ID3 picture, an Ogg comment's picture, an MP4 cover atom) is shown
// as a video stream marked as an attached picture, with its one picture held apart from the
// file's packets: seeking in it means nothing, and FFmpeg's Ogg reader aborts the process
// when asked to.
int realVideoStream(AVFormatContext* format, const AVCodec** codec) {
    const int best = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, codec, 0);
    if (best >= 0 && *codec != nullptr && !isCover(format->streams[best]))
        return best;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || isCover(stream))
            continue;
        if ((*codec = avcodec_find_decoder(stream->codecpar->codec_id)) != nullptr)
            return int(i);
    }
    *codec = nullptr;
    return -1;
}

std::unique_ptr<AVCodecContext, CodecFree> openDecoder(const AVStream* stream,
                                                       const AVCodec* codec) {
    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return nullptr;
    // One frame is wanted: starting decoder threads costs more than they could save.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

// A file without a real video stream (a song under a video's name) shows its cover, decoded
// from the picture that the stream holds; the file itself is neither read further nor sought
// in. No cover, or one that does not decode, gives no picture.
QImage coverPicture(AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || !isCover(stream) ||
            stream->attached_pic.data == nullptr || stream->attached_pic.size <= 0)
            continue;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec == nullptr)
            continue;
        const auto decoder = openDecoder(stream, codec);
        std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        if (!decoder || !frame || avcodec_send_packet(decoder.get(), &stream->attached_pic) < 0)
            continue;
        avcodec_send_packet(decoder.get(), nullptr);
        if (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            QImage picture = toImage(frame.get());
            if (!picture.isNull())
                return picture;
        }
    }
    return {};
}

// The time stamp, in the stream's time base, of seconds after start; none when the stream's
// time base or start is unusable (a damaged header) or the result does not fit.
std::optional<int64_t> streamTime(const AVStream* stream, int64_t start, double seconds) {
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0 || !std::isfinite(seconds))
        return std::nullopt;
    const double offset = std::floor(seconds / av_q2d(stream->time_base));
    // Well inside the range of int64_t, so that adding the start cannot overflow either.
    constexpr double kLargest = 4e18;
    if (!std::isfinite(offset) || std::fabs(offset) > kLargest || start > int64_t(kLargest) ||
        start < -int64_t(kLargest))
        return std::nullopt;
    return start + int64_t(offset);
}

// The file opened by FFmpeg, its header read, with every later read interrupted once deadline
// has passed; none when it is no regular file or FFmpeg cannot open it.
std::unique_ptr<AVFormatContext, FormatClose> openFile(const QString& path,
                                                       const QDeadlineTimer& deadline) {
    static std::once_flag quiet;
    // Damaged files are expected here; their decoder messages are of no use to anyone.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });

    // A named pipe would keep the demuxer waiting for a writer.
    if (!imagesource::isRegularFile(path))
        return nullptr;
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr)
        return nullptr;
    opened->interrupt_callback.callback = &interrupted;
    opened->interrupt_callback.opaque = const_cast<QDeadlineTimer*>(&deadline);
    // avformat_open_input frees the context itself when it fails.
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return nullptr;
    return std::unique_ptr<AVFormatContext, FormatClose>(opened);
}

} // namespace

bool coversOnly(const QString& path, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    const auto format = openFile(path, deadline);
    if (!format)
        return false;
    bool cover = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (!isCover(stream))
            return false;
        cover = true;
    }
    return cover;
}

QImage frameAt(const QString& path, const std::function<double(double duration)>& chooseTime,
               std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    const auto format = openFile(path, deadline);
    if (!format)
        return {};
    // Containers such as MP4 and MOV describe their streams in the header; probing the
    // streams by decoding their first frames is needed only when they do not.
    const AVCodec* codec = nullptr;
    int index = realVideoStream(format.get(), &codec);
    const auto described = [&] {
        if (index < 0)
            return false;
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        return parameters->width > 0 && parameters->height > 0 && parameters->format >= 0 &&
               format->duration != AV_NOPTS_VALUE;
    };
    if (!described()) {
        if (avformat_find_stream_info(format.get(), nullptr) < 0)
            return {};
        index = realVideoStream(format.get(), &codec);
    }
    if (index < 0)
        return coverPicture(format.get());
    AVStream* stream = format->streams[index];

    double duration = 0;
    if (format->duration != AV_NOPTS_VALUE)
        duration = double(format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->time_base.den > 0)
        duration = double(stream->duration) * av_q2d(stream->time_base);
    const double seconds = chooseTime(duration);

    const auto decoder = openDecoder(stream, codec);
    if (!decoder)
        return {};

    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (const auto target = streamTime(stream, start, seconds); target && *target > start)
        av_seek_frame(format.get(), index, *target, AVSEEK_FLAG_BACKWARD);

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame)
        return {};
    // Like the platform's frame generator at its default tolerance: the first frame from the
    // key frame at or before the time. A key frame decodes alone, so the decoder is drained
    // right after it instead of waiting for the frames that it would reorder it with; when
    // that gives nothing (a damaged first packet), the frames that follow are decoded.
    bool draining = false;
    bool keyframeonly = true;
    while (!deadline.hasExpired()) {
        if (!draining) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read == AVERROR(EAGAIN))
                continue;
            if (read < 0) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == index;
                const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
                const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
                av_packet_unref(packet.get());
                if (!ours || sent < 0)
                    continue;
                if (keyframeonly && key) {
                    avcodec_send_packet(decoder.get(), nullptr);
                    if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
                        return toImage(frame.get());
                    avcodec_flush_buffers(decoder.get());
                }
                keyframeonly = false;
            }
        }
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0)
            return toImage(frame.get());
        if (received != AVERROR(EAGAIN) || draining)
            break;
    }
    return {};
}

} // namespace qs::videoframes
