#pragma once

// Accessibility for windowless controls. Pictures and labels are painted by
// their host widget, so the platform's accessibility bridge (AT-SPI, UI
// Automation) cannot see them: each GraphicControl with a role gets its own
// accessible interface, and a host widget marked with HostProperty lists
// them after its child widgets. Buttons offer the press action.
namespace GraphicAccessibility {

// The dynamic property (true) that marks a widget hosting GraphicControls.
inline constexpr char kHostProperty[] = "hostsGraphicControls";

// Installs the interface factory; call once, before the first window shows.
void Install();

} // namespace GraphicAccessibility
