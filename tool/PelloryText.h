#pragma once

#include "common/StringTable.h"

#include <QList>
#include <QPair>
#include <QString>

// Pellory's string table: every text the tool shows, by id.
namespace PelloryText {

enum Id : int
{
    ToolTitle = 512,    // window caption; also names the running instance
    NotAvailable = 513, // user labels without a user
    NetOnline = 523,
    NetOffline = 524,
    KeyRebuilt = 525,
    AnswerSent = 526,
    KeySent = 527,
    UserChanged = 528,
    UserReloaded = 529,
    UpdateError = 530, // "%s" is the failure's text
    EmailConfirmWrong = 531,
    AnswerConfirmWrong = 532,
    AskAnswer = 533,
    CancelRegister = 534,
    AnswerEmpty = 535,
    QuestionEmpty = 536,
    ColumnName = 537,
    ColumnType = 538,
    ColumnData = 539,
    RecordHost = 540,
    RecordAlias = 541,
    RecordMX = 542,
    NewHostTitle = 543,
    HostTitle = 544,
    NewAliasTitle = 545,
    AliasTitle = 546,
    NewMXTitle = 547,
    MXTitle = 548,
    ColumnDomainName = 549,
    ColumnNodeName = 550,
    ColumnForeignDomain = 551,
    DomainNotExist = 552,
    NewChildTitle = 553,
    ChildTitle = 554,
    SignIn = 555,
    SignOut = 556,
    HomePage = 559,
    TarnwickNotRunning = 560, // the window's notice while Tarnwick is gone
};

// The whole table, id and text, in id order.
const QList<QPair<int, QString>> &Entries();

} // namespace PelloryText

// Makes Pellory's table the one that LoadResText reads; returns the table it replaces.
StringTable InstallPelloryText();
