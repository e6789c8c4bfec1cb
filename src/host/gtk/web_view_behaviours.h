#pragma once
// The parts of a web view's own behaviour, one file each; web_view_policy.cpp attaches them all.
// Every handler is connected with the view's entry as its data, so that the window code's
// disconnect-by-data removes it with the others.

#include "host/gtk/gtk_host.h"

namespace ormel::host::gtk {

/// response_policy.cpp: responses the engine cannot show leave the page in place; everything
/// else, attachments included, is shown in place. Nothing becomes a download.
void attach_response_policy(view_entry& entry);

/// downloads.cpp: cancels every download the network session starts, whatever started it, so
/// that nothing is ever written to disk. Connected once per session.
void cancel_all_downloads(WebKitNetworkSession* session);

/// media_permission_gtk.cpp: answers camera, microphone and screen requests through the entry's
/// media handler; other permission requests keep the engine's default (denied).
void attach_media_permission(view_entry& entry);

/// file_chooser.cpp: file inputs open the desktop's file dialog, modal over the window.
void attach_file_chooser(view_entry& entry);

}  // namespace ormel::host::gtk
