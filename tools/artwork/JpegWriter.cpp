/*
 * Encodes a picture as a JPEG file through libjpeg, row by row from an RGB888 copy. The library
 * reports errors by a jump back into write, which turns them into exceptions.
 */
#include "tools/artwork/JpegWriter.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <QFile>

#include "resources/JpegErrorManager.h"

namespace artwork::JpegWriter {

namespace {

constexpr int kComponents = 3;

struct FileCloser {
    // unique_ptr calls this only for a non-null file.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

void write(const QImage& image, const QString& path, int quality) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<std::FILE, FileCloser> file(
        std::fopen(QFile::encodeName(path).constData(), "wb"));
    if (!file) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }

    jpeg_compress_struct info{};
    jpeg::ErrorManager errors{};
    // The error manager has to be attached before jpeg_create_compress, which may already report
    // an error.
    info.err = errors.Attach();
    // An encoder error resumes here with a non-zero value. The image copy and the file were
    // created before this point, so the throw releases both.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        throw std::runtime_error(std::string("JPEG encoder: ") + errors.message);
    }

    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = kComponents;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Must follow jpeg_set_defaults, which would otherwise leave the colour components subsampled.
    for (int c = 0; c < kComponents; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    // Optimised Huffman tables keep the file small and are still baseline.
    info.optimize_coding = TRUE;
    info.write_JFIF_header = TRUE;

    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

} // namespace artwork::JpegWriter
