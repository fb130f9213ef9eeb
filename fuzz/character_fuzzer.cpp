// libFuzzer entry for the character file reader: any bytes must end in a
// character or in CharacterFileError, never in a crash, a leak or a hang.

#include <cstddef>
#include <cstdint>

#include <QByteArrayView>
#include <QGuiApplication>

#include "help/AgentError.h"
#include "help/CharacterFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Image decoding looks for its plugins through the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        help::character_file::Parse(
            QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const help::CharacterFileError&) {
    }
    return 0;
}
