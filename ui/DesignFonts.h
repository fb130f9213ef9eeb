#pragma once

#include <QFont>

namespace ui {

// The typefaces of the design, at pixel sizes. Each requests the design's
// family first and then an installed stand-in, so that the family actually
// used is always one that is installed:
// - Arial: Liberation Sans (metric-compatible with Arial);
// - Verdana: DejaVu Sans (same design lineage and similar widths);
// - MS Sans Serif: Liberation Sans (the bitmap font's metrics are close to
//   Arial's at these sizes).
namespace DesignFonts {

QFont Arial(int pixelSize, bool bold = false);
QFont Verdana(int pixelSize);
QFont MsSansSerif(int pixelSize);

} // namespace DesignFonts

} // namespace ui
