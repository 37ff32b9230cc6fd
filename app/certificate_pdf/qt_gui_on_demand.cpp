/*
 * Sets up headless Qt once, under this program's name.
 */
#include "app/certificate_pdf/qt_gui_on_demand.h"

#include "app/headless_qt.h"

namespace kx::app {

void EnsureQtGui() { EnsureHeadlessQt("kestrolux-certificate-pdf"); }

}  // namespace kx::app
