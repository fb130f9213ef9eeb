#pragma once

namespace ui {

// Registers the embedded pictures (resources/resources.qrc). They live in a
// static library, so nothing would pull them into the program otherwise.
// Idempotent.
void InitPictureResources();

} // namespace ui
