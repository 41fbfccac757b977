#pragma once

// Installs the makers of the QS and RH adapters with the trade engine's
// LOCCTPObjectFactory: LOCQuanShangCTPObject for kind 2 and
// LOCRongHangCTPObject for kind 3. Called once at start-up.
void installQSRHCTPObjects();
