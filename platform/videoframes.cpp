#include "platform/videoframes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cmath>
#include <memory>
#include <mutex>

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

QImage toImage(const AVFrame* frame) {
    if (frame->width <= 0 || frame->height <= 0)
        return {};
    std::unique_ptr<SwsContext, ScaleFree> scaler(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) !=
        frame->height)
        return {};
    return image;
}

} // namespace

QImage frameAt(const QString& path, const std::function<double(double duration)>& chooseTime,
               std::chrono::milliseconds limit) {
    static std::once_flag quiet;
    // Damaged files are expected here; their decoder messages are of no use to anyone.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });

    QDeadlineTimer deadline(limit);
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr)
        return {};
    opened->interrupt_callback.callback = &interrupted;
    opened->interrupt_callback.opaque = &deadline;
    // avformat_open_input frees the context itself when it fails.
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return {};
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr)
        return {};
    AVStream* stream = format->streams[index];

    double duration = 0;
    if (format->duration != AV_NOPTS_VALUE)
        duration = double(format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE)
        duration = double(stream->duration) * av_q2d(stream->time_base);
    const double seconds = chooseTime(duration);

    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return {};
    // One frame is wanted: slice threads help, frame threads would only add delay.
    decoder->thread_count = 0;
    decoder->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};

    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int64_t target = start + int64_t(std::floor(seconds / av_q2d(stream->time_base)));
    if (target > start)
        av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD);

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFree> last(av_frame_alloc());
    if (!packet || !frame || !last)
        return {};
    bool haveLast = false;
    bool draining = false;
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
                if (ours && avcodec_send_packet(decoder.get(), packet.get()) < 0) {
                    av_packet_unref(packet.get());
                    continue;
                }
                av_packet_unref(packet.get());
                if (!ours)
                    continue;
            }
        }
        int received = 0;
        while ((received = avcodec_receive_frame(decoder.get(), frame.get())) == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), frame.get());
            haveLast = true;
            if (pts == AV_NOPTS_VALUE || pts >= target)
                return toImage(last.get());
        }
        if (received == AVERROR_EOF || (draining && received != AVERROR(EAGAIN)))
            break;
    }
    if (deadline.hasExpired() || !haveLast)
        return {};
    // The time lies past the last frame that has a time: the last frame decoded.
    return toImage(last.get());
}

} // namespace qs::videoframes
