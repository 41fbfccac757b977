#pragma once

// Installs the makers of the CYD and JYS adapters with the trade engine's
// LOCCTPObjectFactory: LOCCYDCTPObject for kind 5 and LOCJieYiSiCTPObject for
// kind 4. Called once at start-up.
void installCYDJYSCTPObjects();
