#pragma once

#include "common/StringTable.h"

#include <QList>
#include <QPair>
#include <QString>

// Tarnwick's string table: every text that the host shows or puts into an error, by id.
namespace TarnwickText {

enum Id : int
{
    ServiceTitle = 512,      // "Quillon Service": window caption and first line of the tip
    VersionLabel = 513,      // About box, before the version number
    MakerName = 514,         // About box
    HomePage = 515,          // About box, opened when clicked
    NetOnline = 518,         // tip: network state
    NetOffline = 519,        // tip: network state
    InitFailed = 520,        // automation refused: start-up load failed
    InvalidKey = 521,        // the key names no account
    NewUserQuestion = 522,   // security question of every new account
    CloseManagerFirst = 523, // Exit refused while a tool is registered
    NoActiveUser = 524,      // automation refused: no active user
    NoUserAvailable = 525,   // tip without an active user
    NotSignedIn = 526,       // automation refused: not signed in
    EmptyDomain = 527,       // automation refused: empty domain
    WebServicePrefix = 528,  // prefix of a failed session call in ServiceError
    InitPrefix = 530,        // prefix of a failed start-up load in ServiceError
    MenuManager = 531,
    MenuAbout = 532,
    MenuExit = 533,
    MenuConnection = 534,
    MenuSignIn = 535,
    MenuSignOut = 536,
    NetworkOffline = 537, // automation refused: the detector reports offline
};

// The whole table, id and text, in id order.
const QList<QPair<int, QString>> &Entries();

} // namespace TarnwickText

// Makes Tarnwick's table the one that LoadResText reads in this process; returns the table it
// replaces (tests put it back).
StringTable InstallTarnwickText();
