// Looks up a desktop entry the way a desktop's application launcher does, through GIO, and prints
// what it found, one "key<TAB>value" line each:
//   file <path of the entry GIO chose>
//   name <Name>
//   executable <Exec's program>
//   icon <Icon, as GIO serialises it>
//   startup-wm-class <StartupWMClass>
//   shown <yes|no>          whether a launcher shows it
//   listed <yes|no>         whether it is among every application GIO knows
// Exits 1 when GIO does not find the entry (a missing file, or an entry it rejects, such as one
// whose TryExec names no program on PATH). Needs no display.
#include <gio/gdesktopappinfo.h>
#include <stdio.h>
#include <string.h>

static void field(const char* key, const char* value) { printf("%s\t%s\n", key, value != NULL ? value : ""); }

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <desktop id>\n", argv[0]);
        return 2;
    }
    const char* id = argv[1];
    GDesktopAppInfo* entry = g_desktop_app_info_new(id);
    if (entry == NULL) {
        fprintf(stderr, "GIO found no usable desktop entry %s\n", id);
        return 1;
    }
    GAppInfo* info = G_APP_INFO(entry);
    field("file", g_desktop_app_info_get_filename(entry));
    field("name", g_app_info_get_name(info));
    field("executable", g_app_info_get_executable(info));
    GIcon* icon = g_app_info_get_icon(info);
    char* icon_text = icon != NULL ? g_icon_to_string(icon) : NULL;
    field("icon", icon_text);
    g_free(icon_text);
    field("startup-wm-class", g_desktop_app_info_get_startup_wm_class(entry));
    field("shown", g_app_info_should_show(info) ? "yes" : "no");

    gboolean listed = FALSE;
    GList* all = g_app_info_get_all();
    for (GList* l = all; l != NULL; l = l->next) {
        const char* other = g_app_info_get_id(G_APP_INFO(l->data));
        if (other != NULL && strcmp(other, id) == 0) listed = TRUE;
    }
    g_list_free_full(all, g_object_unref);
    field("listed", listed ? "yes" : "no");
    g_object_unref(entry);
    return 0;
}
