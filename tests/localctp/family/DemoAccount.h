#pragma once

#include "localctp/chuangyida/LOCCYDCTPObject.h"
#include "localctp/jieyisi/LOCJieYiSiCTPObject.h"
#include "localctp/quanshang/LOCQuanShangCTPObject.h"
#include "localctp/ronghang/LOCRongHangCTPObject.h"
#include "localctp/velkranto/LOCKivCTPObject.h"
#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"
#include "localctp/wenhua/LOCWenHuaCTPObject.h"

// A demo account of the simulated broker front for each adapter (see
// sim/README.md); the domestic one names its broker in the "name,id" form.
template <class Adapter>
struct DemoAccount;

template <>
struct DemoAccount<LOCKivOuterCTPObject>
{
    static constexpr const char *broker = "7777";
    static constexpr const char *user = "990001";
    // The account holds positions from earlier days.
    static constexpr bool holdsPositions = true;
};

template <>
struct DemoAccount<LOCKivCTPObject>
{
    static constexpr const char *broker = "A,9999";
    static constexpr const char *user = "880001";
    // The account holds positions from earlier days.
    static constexpr bool holdsPositions = true;
};

template <>
struct DemoAccount<LOCCYDCTPObject>
{
    static constexpr const char *broker = "8888";
    static constexpr const char *user = "880001";
    // The account holds positions from earlier days.
    static constexpr bool holdsPositions = true;
};

template <>
struct DemoAccount<LOCJieYiSiCTPObject>
{
    static constexpr const char *broker = "9999";
    static constexpr const char *user = "880002";
    // The account holds positions from earlier days.
    static constexpr bool holdsPositions = false;
};

template <>
struct DemoAccount<LOCWenHuaCTPObject>
{
    static constexpr const char *broker = "9999";
    static constexpr const char *user = "880001";
    // The account holds positions from earlier days.
    static constexpr bool holdsPositions = true;
};

template <>
struct DemoAccount<LOCQuanShangCTPObject>
{
    static constexpr const char *broker = "9999";
    static constexpr const char *user = "880001";
    // The account holds positions from earlier days.
    static constexpr bool holdsPositions = true;
};

template <>
struct DemoAccount<LOCRongHangCTPObject>
{
    static constexpr const char *broker = "9999";
    static constexpr const char *user = "880002";
    // The account holds positions from earlier days.
    static constexpr bool holdsPositions = false;
};

constexpr const char *kDemoPassword = "sim123456";
constexpr const char *kDemoAppId = "simulator_app";
constexpr const char *kDemoAuthCode = "0000000000000000";
