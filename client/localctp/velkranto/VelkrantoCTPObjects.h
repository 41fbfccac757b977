#pragma once

// Installs the makers of the adapters of the maker's APIs with the trade
// engine's LOCCTPObjectFactory: LOCKivCTPObject for kind 1 and
// LOCKivOuterCTPObject for kind 7. Called once at start-up.
void installVelkrantoCTPObjects();
