/* The engine's own limit in the benchmarks: a GTK 4 window that shows nothing but one WebKitGTK
 * web view. */
#pragma once

#include <webkit/webkit.h>

/* Runs an application (not unique) with one 1280x840 window whose web view loads `uri`, and
 * returns its exit status. `prepare`, when not NULL, gets the default web context before any
 * view exists, which is when schemes must be registered. */
int bench_web_window_run(const char* app_id, const char* uri, void (*prepare)(WebKitWebContext* context));
