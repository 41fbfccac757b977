#!/usr/bin/env python3
"""Reference values of the chart indicators, written from their definitions
independently of the C++ code. QdIndicatorValuesTest.cpp holds the rows this
prints; run it again after changing the bar fixture and paste its output.

The fixture must match indicatorFixture() in ChartPaintRig.h: 40 one-minute
bars whose prices are integers and halves, so both languages hold them
exactly."""
import math

NAN = float('nan')
COUNT = 40


def fixture():
    bars = []
    for i in range(COUNT):
        close = 100 + (i * 37) % 23 - 11 + 0.5 * (i % 3)
        open_ = 100 + (i * 53) % 19 - 9
        high = max(open_, close) + i % 4
        low = min(open_, close) - (i * 7) % 3
        bars.append((open_, high, low, close))
    return bars


BARS = fixture()
O = [b[0] for b in BARS]
H = [b[1] for b in BARS]
L = [b[2] for b in BARS]
C = [b[3] for b in BARS]


def ma(i, n):
    # Bar 0 never enters an average.
    if n < 1 or i < 0 or i >= COUNT or i - n + 1 < 1:
        return NAN
    return sum(C[i - n + 1:i + 1]) / n


def std(i, n, mean):
    if n < 1 or i < 0 or i >= COUNT or i - n + 1 < 1 or math.isnan(mean):
        return NAN
    return math.sqrt(sum((c - mean) ** 2 for c in C[i - n + 1:i + 1]) / n)


def expma_seed(i, n):
    # The list's own statistic; at bar 0 the close itself.
    if i == 0:
        return C[0]
    s = max(i - n + 1, 1)
    v = C[s]
    for k in range(s + 1, i + 1):
        v = (v * (n - 1) + 2 * C[k]) / (n + 1)
    return v


def expma_series(first, last, n):
    out = []
    e = expma_seed(first, n)
    out.append(e)
    for i in range(first + 1, last + 1):
        e = (e * (n - 1) + 2 * C[i]) / (n + 1)
        out.append(e)
    return out


def macd(fast=12, slow=26, weight=8):
    f = s = C[0]
    dea = 0.0
    rows = {}
    for i in range(1, COUNT):
        f = (f * (fast - 1) + 2 * C[i]) / (fast + 1)
        s = (s * (slow - 1) + 2 * C[i]) / (slow + 1)
        diff = f - s
        dea = ((10 - weight) * diff + weight * dea) / 10
        rows[i] = (diff, dea, (diff - dea) * 2)
    return rows


def kdj(n=9, kp=3, dp=3):
    k = d = 50.0
    rows = {}
    for i in range(COUNT):
        lo = max(i - n + 1, 0)
        hi_ = max(H[lo:i + 1])
        lo_ = min(L[lo:i + 1])
        rsv = (C[i] - lo_) / (hi_ - lo_) * 100 if hi_ > lo_ else 50.0
        k = ((kp - 1) * k + rsv) / kp
        d = ((dp - 1) * d + k) / dp
        rows[i] = (k, d, 3 * k - 2 * d)
    return rows


def rsi(i, n):
    s = i - n + 1
    if n < 1 or s < 0:
        return NAN
    ups = [C[k] - O[k] for k in range(s, i + 1) if C[k] > O[k]]
    downs = [O[k] - C[k] for k in range(s, i + 1) if O[k] > C[k]]
    up = sum(ups) / len(ups) if ups else 0.0
    down = sum(downs) / len(downs) if downs else 0.0
    if not downs:
        return 100.0 if ups else 50.0
    return 100 - 100 / (up / down + 1)


def fmt(v):
    return 'nan' if math.isnan(v) else repr(v)


def row(index, *values):
    return '    {%d, %s},' % (index, ', '.join(fmt(v) for v in values))


SAMPLES = [0, 1, 4, 5, 6, 10, 11, 20, 23, 24, 25, 26, 30, 39]


def main():
    print('// index, MA5, MA10, MA20, MA40, MA60')
    for i in SAMPLES:
        print(row(i, *(ma(i, n) for n in (5, 10, 20, 40, 60))))
    print('// index, BOLL mid, upper, lower (26, 2)')
    for i in SAMPLES:
        m = ma(i, 26)
        sd = std(i, 26, m)
        print(row(i, m, m + 2 * sd, m - 2 * sd))
    print('// index, EXPMA 12, EXPMA 50 (view from bar 0)')
    e12 = expma_series(0, COUNT - 1, 12)
    e50 = expma_series(0, COUNT - 1, 50)
    for i in SAMPLES:
        print(row(i, e12[i], e50[i]))
    print('// index, ENE upper, mid, lower (25, 6, 6)')
    for i in SAMPLES:
        m = ma(i, 25)
        up = (1 + 6 / 100) * m
        lo = (1 - 6 / 100) * m
        print(row(i, up, (up + lo) / 2, lo))
    print('// index, DIFF, DEA, MACD (12, 26, 8)')
    m = macd()
    for i in SAMPLES[1:]:
        print(row(i, *m[i]))
    print('// index, K, D, J (9, 3, 3)')
    k = kdj()
    for i in SAMPLES:
        print(row(i, *k[i]))
    print('// index, RSI6, RSI12, RSI24')
    for i in SAMPLES:
        print(row(i, rsi(i, 6), rsi(i, 12), rsi(i, 24)))


if __name__ == '__main__':
    main()
