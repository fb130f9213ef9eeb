// Saves the source selection over and over into the settings file under
// XDG_CONFIG_HOME, so that a test can kill it in the middle of a write. It
// alternates between two complete states: the source index 4, then 11.
#include <QCoreApplication>

#include "settings/SavedSelection.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    for (int i = 0;; ++i)
        settings::SavedSelection::SaveFrom(i % 2 == 0 ? 4 : 11);
}
