/*
 * Typed handle on one ChargeLog element. Sum, currency and time stamp are separate values, so
 * changing one leaves the others as they were.
 */
#pragma once

#include "common/profile/TXMLListBase.h"

class TXMLChargeLogType : public TXMLNode
{
public:
    static constexpr const char *ItemName = "ChargeLog";

    TXMLChargeLogType() = default;
    explicit TXMLChargeLogType(const TXMLNode &node) : TXMLNode(node) {}

    /* A double, so decimal amounts can be approximate: 0.1 has no exact binary form. */
    double Sum() const { return GetReal("Sum"); }
    void SetSum(double value) const { SetReal("Sum", value); }
    qint32 CurrencyType() const { return GetInteger("CurrencyType"); }
    void SetCurrencyType(qint32 value) const { SetInteger("CurrencyType", value); }
    QDateTime ChargeStamp() const { return GetDateTime("ChargeStamp"); }
    void SetChargeStamp(const QDateTime &value) const { SetDateTime("ChargeStamp", value); }
};

using TXMLChargeLogsType = TXMLElementList<TXMLChargeLogType>;
