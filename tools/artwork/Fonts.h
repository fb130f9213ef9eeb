#pragma once

#include <QFont>

// Liberation Sans stands in for Arial and DejaVu Sans for Verdana; both are
// metric-compatible enough that the window's texts measure as designed.
namespace artwork::Fonts {

QFont sans(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);
QFont boardFace(int pixelSize);

} // namespace artwork::Fonts
