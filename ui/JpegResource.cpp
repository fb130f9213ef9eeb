#include "ui/JpegResource.h"

#include <future>
#include <mutex>
#include <new>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "resources/JpegErrorManager.h"
#include "ui/ResourceErrors.h"

namespace ui {

namespace {

// Reads the header and starts a full-size RGB decode. Returns 0 or libjpeg's
// message code.
int StartDecoding(jpeg_decompress_struct* info, const unsigned char* data, unsigned long size) {
    auto* errors = static_cast<jpeg::ErrorManager*>(info->err);
    if (setjmp(errors->jump) != 0)
        return errors->msg_code;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, size);
    jpeg_read_header(info, TRUE);
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    return 0;
}

int ReadPixels(jpeg_decompress_struct* info, QImage* image) {
    auto* errors = static_cast<jpeg::ErrorManager*>(info->err);
    if (setjmp(errors->jump) != 0)
        return errors->msg_code;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = image->scanLine(static_cast<int>(info->output_scanline));
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return 0;
}

// Owns the decoder state for the whole decode, whichever step fails.
struct Decompressor {
    jpeg_decompress_struct info{};
    jpeg::ErrorManager errors{};

    Decompressor() { info.err = errors.Attach(); }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

QImage DecodeJpegResource(const QString& name) {
    const QString path = QStringLiteral(":/") + name;
    QByteArray data;
    {
        QFile resource(path);
        if (!QFileInfo(path).isFile() || !resource.open(QIODevice::ReadOnly))
            throw ResourceNotFoundError(name.toStdString());
        data = resource.readAll();
    }

    Decompressor decoder;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    if (const int code =
            StartDecoding(&decoder.info, bytes, static_cast<unsigned long>(data.size())))
        throw JpegError(code);

    QImage image(static_cast<int>(decoder.info.output_width),
                 static_cast<int>(decoder.info.output_height), QImage::Format_RGB888);
    if (image.isNull())
        throw std::bad_alloc();
    if (const int code = ReadPixels(&decoder.info, &image))
        throw JpegError(code);
    return image;
}

// The one decode under way on another thread, and the name it decodes.
std::mutex g_prefetchMutex;
QString g_prefetchName;
std::future<QImage> g_prefetch;

} // namespace

void PrefetchJpegResource(const QString& name) {
    // Qt takes the first thread that asks for its thread data as its main
    // thread; the decoding thread's QFile must not be that one, or
    // QApplication would later refuse the real main thread.
    (void)QThread::currentThread();
    const std::lock_guard lock(g_prefetchMutex);
    g_prefetchName = name;
    g_prefetch = std::async(std::launch::async, [name] { return DecodeJpegResource(name); });
}

QImage LoadJpegResource(const QString& name) {
    std::future<QImage> prefetched;
    {
        const std::lock_guard lock(g_prefetchMutex);
        if (g_prefetch.valid() && g_prefetchName == name)
            prefetched = std::move(g_prefetch);
    }
    // Its error, if any, is raised here, where the decode would have raised it.
    if (prefetched.valid())
        return prefetched.get();
    return DecodeJpegResource(name);
}

} // namespace ui
