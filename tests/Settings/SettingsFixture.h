#pragma once
// The tests of this program run in one game folder: the working folder,
// whose path the shell reads once per process. Each test starts with the
// folder empty, the exit code 0, the log open, fresh game settings, no
// profiles, no saves and the interim neighbours at rest.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataPackWriter.h"

// The input manager of the process, live on a headless main window with one
// controller attached (vendor 0x045E, product 0x028E), so that profiles keep
// real bindings. Made on first use; the binding defaults are set again.
void UseLiveInputManager();

class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of a file of the game folder.
    static std::string Path(const std::string& rel);
    static void Write(const std::string& rel, const qartools::Bytes& bytes);
    static void Write(const std::string& rel, const std::string& text);
    static bool Exists(const std::string& rel);
    static qartools::Bytes Read(const std::string& rel);
    // QAR.LOG so far, with its line ends as "\n".
    static std::string Log();
    // Number of times a text appears in the log.
    static size_t LogCount(const std::string& text);
};
