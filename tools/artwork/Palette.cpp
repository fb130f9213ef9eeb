/*
 * Sets opacity on a copy, leaving the shared palette constants untouched.
 */
#include "tools/artwork/Palette.h"

namespace artwork::palette {

QColor withAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

} // namespace artwork::palette
