#pragma once

class MainForm;

// With VK_CLIENT_RUN_SCREENSHOTS set: the chart the screenshots left open is
// switched to another period once the market has traded another minute,
// then back to one-minute bars. The history the demo serves then holds every
// minute traded since (a bar with volume, not a flat filler at the price
// the demo started with); the screen is saved as
// client-1920x1080-chart-after-period-switch.png and the chart window alone
// as chart-after-period-switch.png.
void shootChartAfterPeriodSwitch(MainForm &form);
