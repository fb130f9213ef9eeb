#include "ui/PictureResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function in the namespace of
// its caller, and the resource compiler defines it in the global one.
static void InitResourcesGlobally() {
    Q_INIT_RESOURCE(resources);
}

namespace ui {

void InitPictureResources() {
    InitResourcesGlobally();
}

} // namespace ui
