/* Test-only preload for the media scenario: this machine has no camera or microphone, so every
 * settings object the program makes also turns on the engine's fake capture devices. The program
 * itself is unchanged; only this scenario loads the library (LD_PRELOAD). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <webkit/webkit.h>

WebKitSettings* webkit_settings_new(void) {
    WebKitSettings* (*real)(void) = (WebKitSettings * (*)(void)) dlsym(RTLD_NEXT, "webkit_settings_new");
    WebKitSettings* settings = real();
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    return settings;
}
