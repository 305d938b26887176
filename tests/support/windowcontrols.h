// The windows keep their controls private; a test (and the benchmarks and
// the screenshot tool) reaches them here, to type, click and read as a
// user would. A window names its controls' struct Controls and befriends
// ControlsAccess.
#pragma once

struct ControlsAccess {
    template <class Window>
    static typename Window::Controls& of(Window& window)
    {
        return window;
    }
    template <class Window>
    static const typename Window::Controls& of(const Window& window)
    {
        return window;
    }
};

// The controls of `window` (the main window or a dialog).
template <class Window>
auto& controls(Window& window)
{
    return ControlsAccess::of(window);
}
