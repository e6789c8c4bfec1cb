/* The limit of this engine: a GTK 4 window that only shows a WebKitGTK web view on the address
 * given as its argument. The start-up benchmark compares the program with it. */
#include "web_window.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    return bench_web_window_run("org.example.minimal", argv[1], NULL);
}
