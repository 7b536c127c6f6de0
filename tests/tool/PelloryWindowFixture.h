#pragma once

#include "common/StringTable.h"
#include "tests/tool/PelloryRig.h"
#include "tool/PelloryText.h"
#include "tool/TCnfgMain.h"
#include "tool/TToolState.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QWidget;
class TPicBtn;

// A Pellory window on the rig's Tarnwick: what every window test starts and ends with.
class PelloryWindowFixture : public ::testing::Test
{
protected:
    // Long enough for a few 100 ms ticks on a busy machine.
    static constexpr int FewTicksMs = 3000;

    void SetUp() override;
    void TearDown() override;

    // The window connected through the rig's bus; its beeps are counted.
    virtual void OpenWindow();
    // The window with the rig's account active and loaded.
    void ActiveAccountInWindow();
    // The window on the active account after edit changed its data through Tarnwick; what the
    // window loaded counts as unchanged.
    void OpenWindowOnEditedAccount(const std::function<void(const TXMLUserInfoType &)> &edit);

    TPicBtn *Button(const char *name) const;
    static void Click(QWidget *control);
    static QString Text(PelloryText::Id id);

    PelloryRig Rig;
    std::unique_ptr<TToolState> State;
    std::unique_ptr<TTarnwickWatch> Watch;
    std::unique_ptr<TCnfgMain> Window;
    int Beeps = 0;

private:
    StringTable FPreviousTable;
};
