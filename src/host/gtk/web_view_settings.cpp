// The engine settings and website policies of every web view.
#include "host/gtk/behaviours.h"

namespace ormel::host::gtk {

gobject_ptr<WebKitSettings> make_web_view_settings() {
    auto settings = gobject_ptr<WebKitSettings>::adopt(webkit_settings_new());
    WebKitSettings* s = settings.get();
    webkit_settings_set_enable_javascript(s, TRUE);
    // Audio and video may start from script; the website policies below do the real work.
    webkit_settings_set_media_playback_requires_user_gesture(s, FALSE);
    webkit_settings_set_enable_fullscreen(s, TRUE);
    webkit_settings_set_enable_tabs_to_links(s, TRUE);
    // No inspector, and so no "Inspect Element" in the context menu.
    webkit_settings_set_enable_developer_extras(s, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
    // A page's window.open must reach the new-window policy even without a click behind it, or
    // the engine drops it unseen: no window ever opens, the internal address loads in the
    // window and any other goes to the desktop.
    webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);
    // The user agent stays the engine's own: nothing is set.
    return settings;
}

gobject_ptr<WebKitWebsitePolicies> make_website_policies() {
    // Without this the engine lets media autoplay only when muted, whatever the setting says.
    return gobject_ptr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

}  // namespace ormel::host::gtk
