// Draws the window's artwork into a resources folder:
//   artwork-generator <resources dir> [--preview <dir>]
// With --preview it also writes how the compact and the expanded window will
// look, for judging the pictures; those files are not resources.

#include <array>
#include <cstdio>
#include <exception>
#include <string>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>

#include "help/CharacterFile.h"
#include "tools/artwork/ArtworkGeometry.h"
#include "tools/artwork/BmpWriter.h"
#include "tools/artwork/ButtonPainter.h"
#include "tools/artwork/IconWriter.h"
#include "tools/artwork/JpegWriter.h"
#include "tools/artwork/LogoMark.h"
#include "tools/artwork/PreviewPainter.h"
#include "tools/artwork/ShapeMask.h"
#include "tools/artwork/SplashPainter.h"
#include "tools/artwork/WizardPainter.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kJpegQuality = 90;
constexpr int kIconSize = 32;
// Each size gets its own folder in the theme tree and a freshly drawn icon, not a scaled copy.
constexpr std::array kThemeIconSizes{16, 22, 24, 32, 48, 64, 128, 256};
// The help script's point beside the arrows, from the window's corner.
constexpr int kHelpPointX = 485 + 30;
constexpr int kHelpPointY = 288 - 50;

// Screens of a device pixel ratio of 2 get every picture drawn at twice the
// size, in a file named as Qt's image loaders expect ("swap_up@2x.bmp"). The
// masks stay at scale 1: they cut the window in its own pixels.
constexpr std::array kPictureScales{1, 2};

QString scaledFile(const QString& name, int scale, const QString& extension) {
    return scale == 1 ? name + extension : u"%1@%2x%3"_s.arg(name).arg(scale).arg(extension);
}

// Writes one full set of button pictures for a single scale. The scale goes both to the painter
// and into the file name, and the two have to agree.
void writePictures(const QDir& dir, int scale) {
    using namespace artwork;
    using ButtonPainter::State;
    struct Button {
        QString file;
        QString label;
        State state;
    };
    const Button buttons[] = {
        {u"swap_up"_s, u"Swap"_s, State::Idle},
        {u"swap_over"_s, u"Swap"_s, State::Over},
        {u"swap_down"_s, u"Swap"_s, State::Pressed},
        {u"convert_up"_s, u"Convert"_s, State::Idle},
        {u"convert_over"_s, u"Convert"_s, State::Over},
        {u"convert_down"_s, u"Convert"_s, State::Pressed},
    };
    const auto bmp = [&](const QString& name) {
        return dir.filePath(scaledFile(name, scale, u".bmp"_s));
    };
    for (const Button& button : buttons) {
        BmpWriter::writeTrueColour(ButtonPainter::pill(button.label, button.state, scale),
                                   bmp(button.file));
    }
    BmpWriter::writeTrueColour(ButtonPainter::closer(false, scale), bmp(u"closer"_s));
    BmpWriter::writeTrueColour(ButtonPainter::closer(true, scale), bmp(u"closer_over"_s));
    BmpWriter::writeTrueColour(ButtonPainter::arrow(true, scale), bmp(u"arrow_right"_s));
    BmpWriter::writeTrueColour(ButtonPainter::arrow(false, scale), bmp(u"arrow_left"_s));
    const QString glyph = scaledFile(u"drop_down"_s, scale, u".png"_s);
    // QImage::save reports failure by returning false, so it is turned into an exception here for
    // main to print.
    if (!ButtonPainter::dropDownGlyph(scale).save(dir.filePath(glyph))) {
        throw std::runtime_error("cannot write " + glyph.toStdString());
    }
}

void writeResources(const QDir& dir, const QImage& splash) {
    using namespace artwork;
    JpegWriter::write(splash, dir.filePath(u"splash.jpg"_s), kJpegQuality);
    for (const int scale : kPictureScales) {
        // The splash at scale 1 comes in from main, which also needs it for the previews, so it is
        // not painted again here.
        if (scale != 1) {
            JpegWriter::write(SplashPainter::paint(scale),
                              dir.filePath(scaledFile(u"splash"_s, scale, u".jpg"_s)),
                              kJpegQuality);
        }
        writePictures(dir, scale);
    }

    BmpWriter::writeMask(ShapeMask(geometry::compactShape(), geometry::kCompactMaskSize),
                         dir.filePath(u"mask.bmp"_s));
    BmpWriter::writeMask(ShapeMask(geometry::ratesShape(), geometry::kRatesMaskSize),
                         dir.filePath(u"mask_with_rates.bmp"_s));

    // One picture serves both the .ico and the .png file.
    const QImage icon = LogoMark::icon(kIconSize);
    IconWriter::write(icon, dir.filePath(u"mainicon.ico"_s));
    if (!icon.save(dir.filePath(u"mainicon.png"_s))) {
        throw std::runtime_error("cannot write mainicon.png");
    }
    // The installed menu entry's icon, in the freedesktop hicolor theme.
    for (const int size : kThemeIconSizes) {
        // The one arg() call fills both markers: 48 gives "icons/hicolor/48x48/apps".
        const QString folder = dir.filePath(u"icons/hicolor/%1x%1/apps"_s.arg(size));
        // mkpath creates missing parents and also succeeds when the folder exists. If it fails,
        // the || skips the save and goes straight to the exception.
        if (!QDir().mkpath(folder) ||
            !LogoMark::icon(size).save(folder + u"/currency-converter.png"_s)) {
            throw std::runtime_error("cannot write the " + std::to_string(size) + " px theme icon");
        }
    }
}

void writeCharacter(const QDir& resources, const help::CharacterData& character) {
    const QString folder = resources.filePath(u"msagent/chars"_s);
    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed run
    // leaves an existing merlin.acs as it was.
    QSaveFile file(QDir(folder).filePath(u"merlin.acs"_s));
    const QByteArray bytes = help::character_file::Encode(character);
    // The order matters: open, then write, then commit, and the first failure stops the chain.
    // Comparing the byte count catches a short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("cannot write " + file.fileName().toStdString() + ": " +
                                 file.errorString().toStdString());
    }
}

// Every frame of the character in a row, on the window's navy and on white.
QImage characterSheet(const help::CharacterData& character) {
    const QSize frame = character.frameSize;
    const int count = static_cast<int>(character.frames.size());
    // A new QImage holds undefined pixels, and the two fills below cover it completely. The 21
    // frames of WizardPainter, 128 x 160 each, give a sheet of 2688 x 320.
    QImage sheet(frame.width() * count, frame.height() * 2, QImage::Format_RGB32);
    QPainter painter(&sheet);
    painter.fillRect(0, 0, sheet.width(), frame.height(), QColor(0x00, 0x30, 0x60));
    painter.fillRect(0, frame.height(), sheet.width(), frame.height(), Qt::white);
    for (int i = 0; i < count; ++i) {
        const QImage& picture = character.frames[static_cast<std::size_t>(i)];
        painter.drawImage(i * frame.width(), 0, picture);
        painter.drawImage(i * frame.width(), frame.height(), picture);
    }
    return sheet;
}

// Works from the splash and character already in memory and does not read back the files that were
// written.
void writePreviews(const QDir& dir, const QImage& splash, const help::CharacterData& character) {
    if (!characterSheet(character).save(dir.filePath(u"preview-character.png"_s)))
        throw std::runtime_error("cannot write the character preview");
    using namespace artwork;
    // Both shapes are cut at the splash's size here, not at the sizes used for the mask files.
    const ShapeMask compact(geometry::compactShape(), geometry::kSplashSize);
    const ShapeMask rates(geometry::ratesShape(), geometry::kSplashSize);
    if (!PreviewPainter::paint(splash, compact, false)
             .save(dir.filePath(u"preview-compact.png"_s)) ||
        !PreviewPainter::paint(splash, rates, true).save(dir.filePath(u"preview-rates.png"_s))) {
        throw std::runtime_error("cannot write the previews");
    }
    // Where the help script leaves Merlin: beside the arrows, pointing at
    // them, on the compact window at the desktop's origin.
    QImage scene = PreviewPainter::paint(splash, compact, false);
    {
        // The inner block ends this painter before the scene is saved.
        QPainter painter(&scene);
        // Step 1 is the second one, the frame in which the arm points; step 0 still shows it being
        // lifted.
        const help::Animation* gesture = character.FindAnimation(u"GestureRight");
        const QImage& pointing =
            character.frames.at(static_cast<std::size_t>(gesture->steps.at(1).frame));
        // Subtracting the hot spot turns the target point into the picture's corner: (515, 238)
        // less (0, 12) draws it at (515, 226).
        painter.drawImage(QPoint(kHelpPointX, kHelpPointY) - character.hotSpot, pointing);
    }
    if (!scene.save(dir.filePath(u"preview-help.png"_s)))
        throw std::runtime_error("cannot write the help preview");
}

} // namespace

// Returns 0 on success, 1 when an exception stops the work and 2 for wrong arguments.
int main(int argc, char* argv[]) {
    // Painting needs the font database but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to happen before QGuiApplication is constructed, as the platform plugin is chosen
        // there. A value already set in the environment wins.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program's own name counts as the first argument, so a plain run has two and a preview
    // run four, with the option in third place.
    const bool withPreview = args.size() == 4 && args.at(2) == u"--preview"_s;
    if (args.size() != 2 && !withPreview) {
        std::fprintf(stderr, "usage: artwork-generator <resources dir> [--preview <dir>]\n");
        return 2;
    }
    try {
        const QDir resources(args.at(1));
        // The resources folder must already exist, so a mistyped path stops the run before
        // anything is written; folders below it are created as needed.
        if (!resources.exists()) {
            throw std::runtime_error("no such folder: " + args.at(1).toStdString());
        }
        const QImage splash = artwork::SplashPainter::paint();
        writeResources(resources, splash);
        // The same character value goes into the .acs file and the previews, so both show the same
        // frames.
        const help::CharacterData character = artwork::WizardPainter::character();
        writeCharacter(resources, character);
        if (withPreview) {
            // Unlike the resources folder, the preview folder is created if it is missing.
            QDir().mkpath(args.at(3));
            writePreviews(QDir(args.at(3)), splash, character);
        }
    } catch (const std::exception& error) {
        // Files finished before the failure stay on disk.
        std::fprintf(stderr, "artwork-generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
