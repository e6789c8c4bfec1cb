// The Wayland session's keyboard and pointer: a virtual keyboard and a virtual pointer on the
// compositor's seat. The headless compositor has no input device of its own, and a seat without
// one offers its clients no keyboard or pointer at all; these two stay for the whole session, so
// the program's keyboard and pointer exist from its start. Reads commands on standard input, one
// a line, and answers "ok" once the compositor has handled each (a round trip), so a scenario
// never runs ahead of its input:
//   key K[+K...]      modifiers and a key by their names (ctrl+shift+r, alt+Left, F5), as a stroke
//   down K, up K      one key held or let go (ctrl)
//   type TEXT         the text, one stroke a character
//   move X Y          the pointer to X,Y on the WIDTHxHEIGHT layout given as the argument
//   press B, release B  a button by its Linux code (272 left, 273 right, 275 side, 276 extra)
//   token             a new activation token, on a line of its own before "ok": what a launcher
//                     hands the program it starts (XDG_ACTIVATION_TOKEN)
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client.h"
#include "virtual-pointer-unstable-v1-client.h"
#include "xdg-activation-v1-client.h"

struct globals {
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* pointers;
    struct zwp_virtual_keyboard_manager_v1* keyboards;
    struct xdg_activation_v1* activation;
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    struct globals* g = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->pointers = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g->keyboards = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        g->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

struct keyboard {
    struct zwp_virtual_keyboard_v1* device;
    struct xkb_keymap* keymap;
    struct xkb_state* state;
};

// The key that gives `sym` on the first layout, and whether it needs Shift (its second level).
static int find_key(struct xkb_keymap* keymap, xkb_keysym_t sym, xkb_keycode_t* code, int* shifted) {
    for (int level = 0; level < 2; ++level) {
        for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
            const xkb_keysym_t* syms;
            int n = xkb_keymap_key_get_syms_by_level(keymap, k, 0, (xkb_level_index_t)level, &syms);
            for (int i = 0; i < n; ++i) {
                if (syms[i] == sym) {
                    *code = k;
                    *shifted = level;
                    return 1;
                }
            }
        }
    }
    return 0;
}

static xkb_keysym_t sym_by_name(const char* name) {
    static const struct {
        const char *alias, *sym;
    } aliases[] = {
        {"ctrl", "Control_L"}, {"control", "Control_L"}, {"alt", "Alt_L"}, {"shift", "Shift_L"}, {"super", "Super_L"},
    };
    for (size_t i = 0; i < sizeof aliases / sizeof *aliases; ++i)
        if (strcasecmp(name, aliases[i].alias) == 0) name = aliases[i].sym;
    xkb_keysym_t sym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
    return sym != XKB_KEY_NoSymbol ? sym : xkb_keysym_from_name(name, XKB_KEYSYM_CASE_INSENSITIVE);
}

// Sends one key's change, and the modifiers that follow from it, as a keyboard would.
static void send_key(struct keyboard* kb, xkb_keycode_t code, int pressed) {
    zwp_virtual_keyboard_v1_key(kb->device, now_ms(), code - 8,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(kb->state, code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(kb->device, xkb_state_serialize_mods(kb->state, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(kb->state, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(kb->state, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(kb->state, XKB_STATE_LAYOUT_EFFECTIVE));
}

// Presses the keys of a stroke in order and lets them go in reverse, adding Shift where the last
// one's symbol is on the second level. 0 when a name is unknown.
static int stroke(struct keyboard* kb, xkb_keysym_t* syms, int count) {
    xkb_keycode_t codes[9];
    int shifted = 0;
    for (int i = 0; i < count; ++i) {
        int level;
        if (!find_key(kb->keymap, syms[i], &codes[i], &level)) return 0;
        shifted |= level;
    }
    xkb_keycode_t shift = 0;
    if (shifted) {
        int level;
        find_key(kb->keymap, XKB_KEY_Shift_L, &shift, &level);
        send_key(kb, shift, 1);
    }
    for (int i = 0; i < count; ++i) send_key(kb, codes[i], 1);
    for (int i = count - 1; i >= 0; --i) send_key(kb, codes[i], 0);
    if (shift) send_key(kb, shift, 0);
    return 1;
}

static int key_command(struct keyboard* kb, char* spec) {
    xkb_keysym_t syms[9];
    int count = 0;
    for (char* name = strtok(spec, "+"); name; name = strtok(NULL, "+")) {
        if (count == 9 || (syms[count++] = sym_by_name(name)) == XKB_KEY_NoSymbol) return 0;
    }
    return count > 0 && stroke(kb, syms, count);
}

static int hold_command(struct keyboard* kb, const char* name, int pressed) {
    xkb_keycode_t code;
    int level;
    xkb_keysym_t sym = sym_by_name(name);
    if (sym == XKB_KEY_NoSymbol || !find_key(kb->keymap, sym, &code, &level)) return 0;
    send_key(kb, code, pressed);
    return 1;
}

static int type_command(struct keyboard* kb, const char* text) {
    while (*text) {
        // The harness types ASCII only.
        xkb_keysym_t sym = xkb_utf32_to_keysym((uint32_t)(unsigned char)*text++);
        if (!stroke(kb, &sym, 1)) return 0;
    }
    return 1;
}

static void on_token_done(void* data, struct xdg_activation_token_v1* token, const char* text) {
    (void)token;
    *(char**)data = strdup(text);
}

static const struct xdg_activation_token_v1_listener token_listener = {on_token_done};

// A token with no surface and no input event behind it: the compositor's policy decides what it
// lets the program do with it, as for any launcher's.
static int token_command(struct wl_display* display, struct xdg_activation_v1* activation) {
    if (!activation) return 0;
    char* text = NULL;
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &text);
    xdg_activation_token_v1_commit(token);
    while (!text)
        if (wl_display_dispatch(display) < 0) return 0;
    printf("%s\n", text);
    free(text);
    xdg_activation_token_v1_destroy(token);
    return 1;
}

static int make_keyboard(struct globals* g, struct keyboard* kb) {
    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {.layout = "us"};
    kb->keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!kb->keymap) return 0;
    kb->state = xkb_state_new(kb->keymap);
    char* text = xkb_keymap_get_as_string(kb->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    size_t size = strlen(text) + 1;
    int fd = memfd_create("ormel-e2e-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size) return 0;
    free(text);
    kb->device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g->keyboards, g->seat);
    zwp_virtual_keyboard_v1_keymap(kb->device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    close(fd);
    return 1;
}

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    if (argc != 2 || sscanf(argv[1], "%ux%u", &width, &height) != 2 || !width || !height) {
        fprintf(stderr, "usage: %s WIDTHxHEIGHT\n", argv[0]);
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct globals g = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &g);
    wl_display_roundtrip(display);
    if (!g.seat || !g.pointers || !g.keyboards) {
        fprintf(stderr, "the compositor offers no %s\n",
                !g.seat       ? "seat"
                : !g.pointers ? "virtual pointer"
                              : "virtual keyboard");
        return 1;
    }
    struct keyboard kb = {0};
    if (!make_keyboard(&g, &kb)) {
        fprintf(stderr, "no keymap\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    if (wl_display_roundtrip(display) < 0) return 1;
    setvbuf(stdout, NULL, _IOLBF, 0);
    puts("ready");

    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        unsigned x, y, button;
        int done = 1;
        if (strncmp(line, "key ", 4) == 0) {
            done = key_command(&kb, line + 4);
        } else if (strncmp(line, "down ", 5) == 0 || strncmp(line, "up ", 3) == 0) {
            done = hold_command(&kb, strchr(line, ' ') + 1, line[0] == 'd');
        } else if (strncmp(line, "type ", 5) == 0) {
            done = type_command(&kb, line + 5);
        } else if (strcmp(line, "token") == 0) {
            done = token_command(display, g.activation);
        } else if (sscanf(line, "move %u %u", &x, &y) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "press %u", &button) == 1 || sscanf(line, "release %u", &button) == 1) {
            zwlr_virtual_pointer_v1_button(
                pointer, now_ms(), button,
                line[0] == 'p' ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else {
            done = 0;
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        if (done)
            puts("ok");
        else
            printf("unknown: %s\n", line);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwp_virtual_keyboard_v1_destroy(kb.device);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
