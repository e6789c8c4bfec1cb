#include <gtest/gtest.h>

#include "shell/app.h"

namespace {

TEST(launch_messages, are_the_texts_the_program_stops_with) {
    EXPECT_EQ(ormel::shell::launch_failure_message("menu failed"), "erreur au lancement de Ormel Desktop: menu failed");
    EXPECT_EQ(ormel::shell::setup_failure_message({"a webview with label `main` already exists"}),
              "Failed to setup app: error encountered during setup hook: a webview with label `main` already exists");
}

}  // namespace
