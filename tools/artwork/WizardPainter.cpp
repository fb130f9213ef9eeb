/*
 * Paints a small cartoon figure with QPainter, one picture per pose, and packs the pictures with
 * named step lists into a help::CharacterData. character() copies a default Pose, changes a few
 * fields and hands it to FrameSet::add, which paints it through paintFrame and returns its index;
 * the animations refer to pictures by those indices. paintFrame has paintFigure draw the body on a
 * layer of its own, then adds shadow, rim and glitter. The part painters share fixed frame
 * coordinates centred on x = 64, and their calling order decides what covers what.
 */
#include "tools/artwork/WizardPainter.h"

#include <cmath>
#include <vector>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include "help/CharacterFile.h"
#include "tools/artwork/Palette.h"
#include "tools/artwork/SoftShadow.h"

using namespace Qt::StringLiterals;

namespace artwork::WizardPainter {

namespace {

using namespace palette;

const QColor kSkin{0xF4, 0xD3, 0xB5};
const QColor kSkinShade{0xDE, 0xB1, 0x8E};
const QColor kBeard{0xF4, 0xF6, 0xFA};
const QColor kBeardShade{0xB9, 0xC3, 0xCF};
const QColor kWood{0x7A, 0x4E, 0x2A};
const QColor kWoodLight{0xA8, 0x74, 0x44};
const QColor kCrystal{0xBF, 0xE3, 0xFF};

constexpr QPointF kLeftShoulder{54, 84};
constexpr QPointF kRightShoulder{74, 84};
constexpr qreal kArmLength = 36;
// Leaning and materialising both pivot on (64, kGroundY), so the feet stay planted while the
// figure tilts or grows.
constexpr qreal kGroundY = 152;

enum class Mouth { Closed, Half, Open };

// Everything that changes from frame to frame.
struct Pose {
    qreal leftArm = 104; // degrees, y down: 90 hangs straight down
    qreal rightArm = 74;
    bool pointing = false; // the left hand points a finger
    bool staffRaised = false;
    Mouth mouth = Mouth::Closed;
    bool blink = false;
    qreal lean = 0;     // degrees, positive leans to the viewer's left
    qreal bob = 0;      // pixels up
    // An orb also overrides both arm angles and puts the staff away; 0 still shows one.
    qreal orb = -1;     // glow of the orb between the hands, 0..1; < 0: no orb
    qreal sparkle = -1; // phase of the sparkles round the staff; < 0: none
    qreal appear = 1;   // 0..1: how far the character has materialised
};

// Because y grows downwards, angles turn clockwise on screen, as in QPainter::rotate. From (54,
// 84), 90 degrees and length 35 give (54, 119).
QPointF along(QPointF from, qreal degrees, qreal length) {
    const qreal radians = degrees * M_PI / 180.0;
    return from + QPointF(std::cos(radians), std::sin(radians)) * length;
}

// Ten points 36 degrees apart alternate between the two radii, which makes five tips. The first
// tip lies at angle turn, so the default of -90 stands the star upright.
QPainterPath star(QPointF centre, qreal outer, qreal inner, qreal turn = -90) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const QPointF p = along(centre, turn + i * 36.0, i % 2 == 0 ? outer : inner);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// The right edge mirrors the left about x = 64. The bottom curve sags to y = 151, halfway to its
// control point at 156, and so ends just above kGroundY.
QPainterPath robePath() {
    QPainterPath robe;
    robe.moveTo(54, 76);
    robe.cubicTo(44, 84, 40, 110, 30, 146);
    robe.quadTo(64, 156, 98, 146);
    robe.cubicTo(88, 110, 84, 84, 74, 76);
    robe.closeSubpath();
    return robe;
}

void paintRobe(QPainter& painter) {
    const QPainterPath robe = robePath();
    QLinearGradient cloth(30, 0, 98, 0);
    cloth.setColorAt(0, kNavyDeep);
    cloth.setColorAt(0.45, kNavyLight);
    cloth.setColorAt(1, kNavyDeep);
    painter.fillPath(robe, cloth);
    painter.save();
    // The hem runs from x = 28 to x = 100, past both edges of the cloth, and the clip trims it to
    // the robe's slanted sides.
    painter.setClipPath(robe);
    // Folds, and a gold hem.
    painter.setPen(QPen(withAlpha(kInk, 70), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(52, 104), QPointF(44, 146));
    painter.drawLine(QPointF(78, 104), QPointF(86, 146));
    painter.setPen(QPen(kGold, 3));
    QPainterPath hem;
    hem.moveTo(28, 145);
    hem.quadTo(64, 155, 100, 145);
    painter.drawPath(hem);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(kGoldLight, 200));
    for (const QPointF at : {QPointF(44, 128), QPointF(82, 120), QPointF(62, 138), QPointF(72, 100),
                             QPointF(50, 112)}) {
        painter.drawPath(star(at, 3.2, 1.3));
    }
    // The outline waits until the clip is gone, as the clip would cut off the outer half of its
    // pen.
    painter.restore();
    painter.setPen(QPen(withAlpha(kInk, 150), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(robe);
}

void paintStaff(QPainter& painter, QPointF hand, bool raised, qreal glow) {
    // A raised staff is held nearer its top. In the highest magic pose the hand is at about y =
    // 62.5, so the top lies at 16.5; the resting offset of -76 would put it at -13.5, outside the
    // frame.
    const QPointF top = raised ? hand + QPointF(4, -46) : hand + QPointF(3, -76);
    const QPointF foot = raised ? hand + QPointF(-2, 22) : hand + QPointF(-1, 32);
    painter.setPen(QPen(kWood, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(foot, top);
    painter.setPen(QPen(kWoodLight, 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(foot + QPointF(-0.8, 0), top + QPointF(-0.8, 0));
    // The crystal, brighter while magic is worked.
    const QPointF crystal = top + QPointF(0, -5);
    // A glow of 1 gives a halo of radius 18 and alpha 200, fading to nothing at its edge.
    if (glow > 0) {
        QRadialGradient halo(crystal, 8 + 10 * glow);
        halo.setColorAt(0, withAlpha(kCrystal, static_cast<int>(200 * glow)));
        halo.setColorAt(1, withAlpha(kCrystal, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(crystal, 8 + 10 * glow, 8 + 10 * glow);
    }
    QRadialGradient gem(crystal + QPointF(-1.5, -1.5), 6);
    gem.setColorAt(0, kWhite);
    gem.setColorAt(0.5, kCrystal);
    gem.setColorAt(1, kSteel);
    painter.setBrush(gem);
    painter.setPen(QPen(kGoldDark, 1));
    painter.drawEllipse(crystal, 4.5, 5.5);
    painter.setPen(QPen(kGold, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(top + QPointF(-3, 0), top + QPointF(3, 0));
}

// A wide sleeve from the shoulder along the angle, with a gold cuff and the
// hand; returns where the hand is.
QPointF paintArm(QPainter& painter, QPointF shoulder, qreal degrees, bool pointing = false) {
    painter.save();
    // From here x runs down the arm from the shoulder and y across it, so one set of coordinates
    // serves any angle.
    painter.translate(shoulder);
    painter.rotate(degrees);
    // A bell sleeve: narrow at the shoulder, flaring to a rounded cuff.
    QPainterPath sleeve;
    sleeve.moveTo(0, -6);
    sleeve.cubicTo(10, -6, 20, -8, kArmLength - 5, -12);
    sleeve.quadTo(kArmLength - 2, 0, kArmLength - 5, 12);
    sleeve.cubicTo(20, 9, 10, 7, 0, 7);
    sleeve.closeSubpath();
    QLinearGradient cloth(0, -10, 0, 10);
    cloth.setColorAt(0, kNavyLight);
    cloth.setColorAt(1, kNavyDeep);
    painter.setPen(QPen(withAlpha(kInk, 150), 1));
    painter.setBrush(cloth);
    painter.drawPath(sleeve);
    painter.setPen(QPen(kGold, 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath cuff;
    cuff.moveTo(kArmLength - 6.5, -11);
    cuff.quadTo(kArmLength - 3.5, 0, kArmLength - 6.5, 11);
    painter.drawPath(cuff);
    painter.setBrush(kSkin);
    painter.setPen(QPen(kSkinShade, 1));
    // The finger is a bar from x = 35 to x = 44; the fist drawn over it hides its near end.
    if (pointing) {
        painter.drawRoundedRect(QRectF(kArmLength - 1, -2.2, 9, 3.6), 1.8, 1.8);
        painter.drawEllipse(QPointF(kArmLength - 1, 1), 4.6, 4.2);
    } else {
        painter.drawEllipse(QPointF(kArmLength - 1, 0), 5, 4.6);
    }
    painter.restore();
    return along(shoulder, degrees, kArmLength - 1);
}

// Features are offsets from the centre of the face, laid down from back to front: the beard covers
// the lower face, the mouth goes over the beard, and the moustache over the top of the mouth.
void paintHead(QPainter& painter, const Pose& pose) {
    const QPointF face(64, 62);
    // Ears and face.
    painter.setPen(QPen(kSkinShade, 1));
    painter.setBrush(kSkin);
    painter.drawEllipse(face + QPointF(-13, 1), 3, 4.5);
    painter.drawEllipse(face + QPointF(13, 1), 3, 4.5);
    painter.drawEllipse(face, 13, 14);

    // Eyes with a light in each; a blink closes them to soft arcs.
    for (const qreal dx : {-5.0, 5.0}) {
        const QPointF eye = face + QPointF(dx, -2);
        if (pose.blink) {
            painter.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // QPainter measures arcs in sixteenths of a degree, counterclockwise from three
            // o'clock. Starting at 200 and sweeping 140 gives the bottom of the ellipse, so the
            // closed lid sags in the middle.
            painter.drawArc(QRectF(eye.x() - 2.6, eye.y() - 1.5, 5.2, 3), 200 * 16, 140 * 16);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kInk);
            painter.drawEllipse(eye, 1.9, 2.4);
            painter.setBrush(kWhite);
            painter.drawEllipse(eye + QPointF(0.6, -0.8), 0.7, 0.7);
        }
    }
    // Rosy cheeks and a round nose: he is pleased to see you.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF0, 0x9A, 0x8A, 90));
    painter.drawEllipse(face + QPointF(-8, 4), 3.2, 2.2);
    painter.drawEllipse(face + QPointF(8, 4), 3.2, 2.2);
    painter.setBrush(kSkinShade);
    painter.drawEllipse(face + QPointF(0, 2.5), 2.6, 2.2);

    // Beard: a long silver point over the robe.
    QPainterPath beard;
    beard.moveTo(face + QPointF(-13, 2));
    beard.cubicTo(face + QPointF(-15, 22), face + QPointF(-8, 34), face + QPointF(0, 44));
    beard.cubicTo(face + QPointF(8, 34), face + QPointF(15, 22), face + QPointF(13, 2));
    beard.cubicTo(face + QPointF(9, 9), face + QPointF(-9, 9), face + QPointF(-13, 2));
    QLinearGradient silver(0, face.y(), 0, face.y() + 44);
    silver.setColorAt(0, kBeard);
    silver.setColorAt(1, kBeardShade);
    painter.setBrush(silver);
    painter.setPen(QPen(kBeardShade, 1));
    painter.drawPath(beard);
    painter.setPen(QPen(withAlpha(kSteel, 90), 0.9));
    painter.drawLine(face + QPointF(-4, 16), face + QPointF(-2, 32));
    painter.drawLine(face + QPointF(4, 16), face + QPointF(2, 32));

    // The mouth shows in the beard under the moustache when he talks.
    if (pose.mouth != Mouth::Closed) {
        // This is the mouth's vertical radius, and the centre sinks by half of it, so the mouth
        // opens mostly downwards: at 3.6 it spans 7.2 to 14.4 below the face's centre, at 2.0 it
        // spans 8 to 12.
        const qreal open = pose.mouth == Mouth::Open ? 3.6 : 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x5A, 0x1E, 0x22));
        painter.drawEllipse(face + QPointF(0, 9 + open / 2), 3.4, open);
        painter.setBrush(QColor(0xD8, 0x6A, 0x6A));
        painter.drawEllipse(face + QPointF(0, 9.6 + open), 2, open / 3);
    } else {
        painter.setPen(QPen(QColor(0x8A, 0x4A, 0x44), 1.1, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(face.x() - 3.5, face.y() + 6, 7, 4), 200 * 16, 140 * 16);
    }
    // Moustache.
    QPainterPath moustache;
    moustache.moveTo(face + QPointF(0, 6));
    moustache.cubicTo(face + QPointF(-4, 3), face + QPointF(-10, 5), face + QPointF(-10, 10));
    moustache.cubicTo(face + QPointF(-7, 8), face + QPointF(-3, 9), face + QPointF(0, 8));
    moustache.cubicTo(face + QPointF(3, 9), face + QPointF(7, 8), face + QPointF(10, 10));
    moustache.cubicTo(face + QPointF(10, 5), face + QPointF(4, 3), face + QPointF(0, 6));
    painter.setBrush(kBeard);
    painter.setPen(QPen(kBeardShade, 0.8));
    painter.drawPath(moustache);
    // Bushy brows.
    painter.setPen(QPen(kBeard, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(face + QPointF(-8, -6.5), face + QPointF(-3, -7.5));
    painter.drawLine(face + QPointF(3, -7.5), face + QPointF(8, -6.5));
}

// Goes on after the head, because the brim has to cover the top of the face. It reaches down to y
// = 57.5, just short of the open eyes, which start at 57.6.
void paintHat(QPainter& painter) {
    QPainterPath cone;
    cone.moveTo(46, 52);
    cone.cubicTo(52, 36, 58, 18, 70, 4);
    cone.cubicTo(76, 2, 84, 6, 86, 12); // the tip flops over
    cone.cubicTo(80, 10, 76, 12, 74, 16);
    cone.cubicTo(76, 28, 80, 42, 82, 52);
    cone.closeSubpath();
    QLinearGradient cloth(46, 0, 84, 0);
    cloth.setColorAt(0, kNavyLight);
    cloth.setColorAt(0.6, kNavy);
    cloth.setColorAt(1, kNavyDeep);
    painter.setPen(QPen(withAlpha(kInk, 160), 1));
    painter.setBrush(cloth);
    painter.drawPath(cone);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGoldLight);
    painter.drawPath(star(QPointF(62, 32), 4.5, 1.9));
    painter.setBrush(withAlpha(kGoldLight, 200));
    painter.drawPath(star(QPointF(71, 21), 2.6, 1.1));
    painter.drawPath(star(QPointF(75, 42), 2.2, 0.9));
    // A silver crescent, and a gold star at the tip.
    QPainterPath moon;
    moon.addEllipse(QPointF(54, 42), 3.6, 3.6);
    QPainterPath bite;
    bite.addEllipse(QPointF(55.6, 41), 3.2, 3.2);
    painter.setBrush(QColor(0xD9, 0xDF, 0xE8));
    // Subtracting the circle lets the cloth's gradient show through the bite, which a flat navy
    // disc on top would not match.
    painter.drawPath(moon.subtracted(bite));
    painter.setBrush(kGold);
    painter.drawPath(star(QPointF(86, 13), 3.4, 1.5));
    // The brim with a gold band.
    QLinearGradient brim(0, 47, 0, 57);
    brim.setColorAt(0, kNavyLight);
    brim.setColorAt(1, kNavyDeep);
    painter.setBrush(brim);
    painter.setPen(QPen(withAlpha(kInk, 160), 1));
    painter.drawEllipse(QPointF(64, 52), 25, 5.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGold);
    QPainterPath band;
    band.moveTo(47, 50);
    band.quadTo(64, 53, 81, 50);
    band.lineTo(81.5, 46.5);
    band.quadTo(64, 49.5, 46.5, 46.5);
    band.closeSubpath();
    painter.drawPath(band);
}

// The halo's radius of 22 reaches the hands, which paintFigure holds near (48, 118.5) and (80,
// 118.5) when there is an orb.
void paintOrb(QPainter& painter, qreal glow) {
    const QPointF centre(64, 116);
    QRadialGradient halo(centre, 22);
    halo.setColorAt(0, withAlpha(kCrystal, static_cast<int>(110 + 120 * glow)));
    halo.setColorAt(1, withAlpha(kCrystal, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 22, 22);
    QRadialGradient glass(centre + QPointF(-3, -3), 10);
    glass.setColorAt(0, kWhite);
    glass.setColorAt(0.4, kCrystal);
    glass.setColorAt(1, kSteel);
    painter.setBrush(glass);
    painter.setPen(QPen(withAlpha(kNavyDeep, 160), 1));
    painter.drawEllipse(centre, 9, 9);
    // Swirls inside that turn with the glow.
    painter.setPen(QPen(withAlpha(kWhite, 200), 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // The glows 0, 0.25, 0.5 and 0.75 from character() turn the swirls to 0, 90, 180 and 270
    // degrees, so looping back to the first frame continues the turn.
    const int start = static_cast<int>(glow * 360) * 16;
    painter.drawArc(QRectF(centre.x() - 5, centre.y() - 5, 10, 10), start, 110 * 16);
    painter.drawArc(QRectF(centre.x() - 3, centre.y() - 3, 6, 6), start + 180 * 16, 90 * 16);
}

// Nothing here is random, so the same phase gives the same picture. The phase must not be
// negative: fmod keeps the sign of its argument, and distances and sizes could then fall below
// their minimum.
void paintSparkles(QPainter& painter, QPointF around, qreal phase) {
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        // Steps of 51.4 degrees spread seven sparkles round the circle. For phase 0.25 and i = 2
        // the angle is 102.8 + 35 = 137.8, the distance 8 + 16.5 = 24.5 and the size about 4.1. At
        // a distance of 30 fmod drops a sparkle back to 8.
        const qreal angle = i * 51.4 + phase * 140;
        const qreal distance = 8 + std::fmod(phase * 26 + i * 5.0, 22);
        const qreal size = 1.6 + 2.6 * std::sin(M_PI * std::fmod(phase + i * 0.17, 1.0));
        painter.setBrush(i % 2 == 0 ? kGoldLight : kWhite);
        painter.drawPath(star(along(around, angle, distance), size, size * 0.4, angle));
    }
}

void paintFigure(QPainter& painter, const Pose& pose) {
    painter.save();
    // These steps rotate about the ground point instead of the frame's corner. Positive angles
    // turn clockwise, so the minus sign sends the head to the viewer's left.
    painter.translate(64, kGroundY - pose.bob);
    painter.rotate(-pose.lean);
    painter.translate(-64, -kGroundY);

    const bool orb = pose.orb >= 0;
    const qreal leftAngle = orb ? 100 : pose.leftArm;
    const qreal rightAngle = orb ? 80 : pose.rightArm;
    paintRobe(painter);
    // The staff stands behind the hand that holds it.
    const QPointF staffHand = along(kRightShoulder, rightAngle, kArmLength - 1);
    if (!orb)
        paintStaff(painter, staffHand, pose.staffRaised, pose.sparkle >= 0 ? 1.0 : 0.0);
    paintHead(painter, pose);
    paintHat(painter);
    paintArm(painter, kLeftShoulder, leftAngle, pose.pointing);
    paintArm(painter, kRightShoulder, rightAngle);
    if (orb)
        paintOrb(painter, pose.orb);
    if (pose.sparkle >= 0) {
        // For the raised staff, -51 is paintStaff's -46 for the top plus -5 for the crystal;
        // change these offsets together.
        const QPointF top =
            pose.staffRaised ? staffHand + QPointF(4, -51) : staffHand + QPointF(2, -67);
        paintSparkles(painter, top, pose.sparkle);
    }
    painter.restore();
}

// The figure gets its own layer because the rim is made from its silhouette, and because fading it
// part by part would let covered parts show through.
QImage paintFrame(const Pose& pose) {
    QImage frame(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QImage figure(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    figure.fill(Qt::transparent);
    {
        QPainter painter(&figure);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFigure(painter, pose);
    }
    // A thin silver rim round the figure keeps it apart from a navy or dark
    // desktop behind the translucent window.
    QImage rim = figure;
    {
        QPainter tint(&rim);
        // SourceIn replaces the colours but keeps the shape, as the mist colour is weighted by the
        // alpha already there. Painting detaches rim from the pixels it shares with figure, which
        // keeps its own colours.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(rim.rect(), withAlpha(kMist, 150));
    }
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A soft shadow on the ground, as under the window's own tile.
    QPainterPath ground;
    ground.addEllipse(QPointF(64, kGroundY - 1), 34 * (0.4 + 0.6 * pose.appear), 5);
    // This opacity stays in force for the shadow, the rim and the figure, until it is set back to
    // 1 for the glitter.
    painter.setOpacity(pose.appear);
    painter.drawImage(
        0, 0, SoftShadow::render(ground, kFrameSize, QPointF(0, 0), 3, withAlpha(kInk, 120)));
    // Materialising: the figure grows from the ground out of a glitter.
    const qreal scale = 0.55 + 0.45 * pose.appear;
    painter.translate(64, kGroundY);
    painter.scale(scale, scale);
    painter.translate(-64, -kGroundY);
    // Four copies shifted by one pixel stick out round the silhouette, and the figure then covers
    // their middle.
    for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        painter.drawImage(offset, rim);
    painter.drawImage(0, 0, figure);
    painter.resetTransform();
    painter.setOpacity(1);
    // For appear 0.2 to 0.8 the phase runs from 0.5 to 2, so the sparkles move on from frame to
    // frame.
    if (pose.appear < 1)
        paintSparkles(painter, QPointF(64, 96), pose.appear * 2.5);
    return frame;
}

// The index that add returns is what an animation step stores, so frames must not be reordered or
// removed later. Equal poses are not merged.
struct FrameSet {
    std::vector<QImage> frames;
    int add(const Pose& pose) {
        frames.push_back(paintFrame(pose));
        return static_cast<int>(frames.size()) - 1;
    }
};

help::Animation animation(const QString& name, std::vector<help::AnimationStep> steps,
                          bool loops = false) {
    help::Animation result;
    result.name = name;
    result.loops = loops;
    result.steps = std::move(steps);
    return result;
}

} // namespace

// Adds 21 frames; a picture needed in several places is painted once and reused through its index.
help::CharacterData character() {
    FrameSet set;
    const Pose rest;
    const int restFrame = set.add(rest);
    Pose blink = rest;
    blink.blink = true;
    const int blinkFrame = set.add(blink);

    Pose half = rest;
    half.mouth = Mouth::Half;
    const int halfMouth = set.add(half);
    Pose open = rest;
    open.mouth = Mouth::Open;
    const int openMouth = set.add(open);

    // Pointing to his right, the viewer's left, where the arrows are.
    Pose lift = rest;
    // About halfway between hanging at 104 and pointing at 196; serves on the way up and on the
    // way down.
    lift.leftArm = 150;
    const int gestureLift = set.add(lift);
    Pose point = rest;
    // This is 16 degrees above level, which puts the fingertip near (12, 72), inside the frame.
    point.leftArm = 196;
    point.pointing = true;
    point.mouth = Mouth::Half;
    const int gesturePoint = set.add(point);
    Pose pointBlink = point;
    pointBlink.leftArm = 200;
    pointBlink.mouth = Mouth::Closed;
    pointBlink.blink = true;
    const int gestureWave = set.add(pointBlink);

    std::vector<int> magic;
    for (int i = 0; i < 4; ++i) {
        Pose pose = rest;
        // i + 1 skips the resting angles, which restFrame already shows. The left arm takes 128,
        // 152, 176 and 200 degrees, the right one 46, 18, -10 and -38.
        pose.leftArm = 104 + 96.0 * (i + 1) / 4;
        pose.rightArm = 74 - 112.0 * (i + 1) / 4;
        pose.staffRaised = i >= 1;
        pose.mouth = i >= 2 ? Mouth::Open : Mouth::Closed;
        pose.sparkle = i >= 1 ? i / 4.0 : -1;
        magic.push_back(set.add(pose));
    }
    std::vector<int> processing;
    for (int i = 0; i < 4; ++i) {
        Pose pose = rest;
        // Stops at 0.75, because a glow of 1 would turn the swirls back to where 0 has them.
        pose.orb = i / 4.0;
        pose.blink = i == 2;
        processing.push_back(set.add(pose));
    }
    std::vector<int> moving;
    for (int i = 0; i < 2; ++i) {
        Pose pose = rest;
        pose.lean = i == 0 ? 5 : 3;
        pose.bob = i == 0 ? 3 : 1;
        moving.push_back(set.add(pose));
    }
    std::vector<int> appear;
    for (int i = 0; i < 4; ++i) {
        Pose pose = rest;
        // Gives 0.2, 0.4, 0.6 and 0.8. Full size is left to restFrame, with which Show ends; Hide
        // runs these backwards and stops at the faintest, not at an empty picture.
        pose.appear = (i + 1) / 5.0;
        appear.push_back(set.add(pose));
    }

    help::CharacterData data;
    data.id = u"Merlin"_s;
    data.frameSize = kFrameSize;
    data.hotSpot = kHotSpot;
    // Moving the vector keeps its order, so the indices gathered above still fit.
    data.frames = std::move(set.frames);
    // Processing alone loops. writePreviews finds GestureRight by name and takes its second step
    // for the pointing picture, so that step has to stay gesturePoint.
    data.animations = {
        animation(u"RestPose"_s,
                  {{restFrame, 3200}, {blinkFrame, 140}, {restFrame, 1800}, {blinkFrame, 140}}),
        animation(
            u"Show"_s,
            {{appear[0], 90}, {appear[1], 90}, {appear[2], 90}, {appear[3], 90}, {restFrame, 200}}),
        animation(u"Hide"_s, {{appear[3], 90}, {appear[2], 90}, {appear[1], 90}, {appear[0], 90}}),
        animation(u"Speak"_s, {{halfMouth, 110},
                               {openMouth, 130},
                               {halfMouth, 90},
                               {restFrame, 90},
                               {openMouth, 120},
                               {halfMouth, 100}}),
        animation(u"Move"_s, {{moving[0], 160}, {moving[1], 160}}),
        animation(u"GestureRight"_s, {{gestureLift, 150},
                                      {gesturePoint, 1300},
                                      {gestureWave, 250},
                                      {gesturePoint, 700},
                                      {gestureLift, 150},
                                      {restFrame, 100}}),
        animation(u"DoMagic1"_s, {{magic[0], 120},
                                  {magic[1], 120},
                                  {magic[2], 150},
                                  {magic[3], 150},
                                  {magic[2], 150},
                                  {magic[3], 150},
                                  {magic[1], 120},
                                  {restFrame, 100}}),
        animation(u"Processing"_s,
                  {{processing[0], 160},
                   {processing[1], 160},
                   {processing[2], 160},
                   {processing[3], 160}},
                  true),
    };
    return data;
}

} // namespace artwork::WizardPainter
