// The positions the door reports with a failure (the "in Line" number of a PORTICO.ERR line), one
// for each place that can meet one: the framework's start-up, the drop-file formats and the mall.
#pragma once

namespace portico::position {

// A failure with no place of its own: the configuration file, the caller's line, a screen file,
// USERS.SYS.
inline constexpr int kNone = 0;

// The drop-file formats: reading the file, and writing it back.
inline constexpr int kCallinfoBbs = 20;
inline constexpr int kDoorSys = 30;
inline constexpr int kDoor32Sys = 32;
inline constexpr int kDorinfoDef = 40;
inline constexpr int kGtuserBbs = 45;
inline constexpr int kPcboardSys = 50;
inline constexpr int kTribbsSys = 73;
inline constexpr int kUserinfoDat = 75;
inline constexpr int kSfdoorsDat = 120;

// The mall.
inline constexpr int kStoreScan = 300;
inline constexpr int kMallMap = 310;
inline constexpr int kStoreBrowser = 320;
inline constexpr int kStoreFront = 330;
inline constexpr int kProductRead = 340;
inline constexpr int kOrderProduct = 360;
inline constexpr int kInventoryUpdate = 361;
inline constexpr int kViewCart = 362;
inline constexpr int kCancelCart = 363;
inline constexpr int kRunningTotal = 364;
inline constexpr int kCartKeeping = 366;
inline constexpr int kCheckout = 370;
inline constexpr int kDelivery = 380;
inline constexpr int kUpload = 390;
inline constexpr int kStoreManager = 395;
inline constexpr int kStoreManagerLogin = 396;

// Every position above (a new one goes here too), so a test sees that no two places share one.
inline constexpr int kAll[] = {
    kNone,         kCallinfoBbs,       kDoorSys,     kDoor32Sys,    kDorinfoDef,      kGtuserBbs,
    kPcboardSys,   kTribbsSys,         kUserinfoDat, kSfdoorsDat,   kStoreScan,       kMallMap,
    kStoreBrowser, kStoreFront,        kProductRead, kOrderProduct, kInventoryUpdate, kViewCart,
    kCancelCart,   kRunningTotal,      kCartKeeping, kCheckout,     kDelivery,        kUpload,
    kStoreManager, kStoreManagerLogin,
};

}  // namespace portico::position
