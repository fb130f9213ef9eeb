#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

namespace help {
struct CharacterData;
}

// The help character: a friendly wizard in the skin's navy and gold, with a
// silver beard and a staff, drawn frame by frame for each of its animations.
namespace artwork::WizardPainter {

inline constexpr QSize kFrameSize{128, 160};
// The frame point that a move places on its target: the upper left of the
// frame, so that a point beside the arrows puts the wizard to their right
// with his pointing hand level with them.
inline constexpr QPoint kHotSpot{0, 12};

// The character "Merlin": its frames and animations, ready to be written.
help::CharacterData character();

} // namespace artwork::WizardPainter
