#!/usr/bin/env python3
"""Writes the Bessel and Legendre prototype poles of orders 1..50.

Both families' polynomials have roots that double precision cannot find at
high orders (the reverse Bessel polynomial cancels by some 30 decimal places
near its roots), so they are found once, here, in high-precision decimal
arithmetic from the exact rational polynomials (200 digits), and kept as a table:

    python3 libs/iir/tools/generate_poles.py > libs/iir/src/pole_tables.inc

Bessel: roots of the reverse Bessel polynomial
    theta_n(s) = sum_k (2n - k)! / (2^(n-k) k! (n-k)!) s^k,
scaled so that |H(j1)|^2 = 1/2 (-3 dB at 1 rad/s).

Legendre (Papoulis' optimum-L): |H(jw)|^2 = 1 / (1 + L_n(w^2)) with
    L_n(w^2) = int_{-1}^{2w^2-1} g(x) dx / N,
g = q^2 for odd n = 2k + 1, with q = sum_{i=0..k} (2i + 1) P_i and
N = 2 (k + 1)^2; g = (1 + x) q^2 for even n = 2k + 2, with q the same sum
over the i of k's parity only and N = (k + 1)(k + 2). Then L_n(1) = 1.
The poles are the left half-plane roots of 1 + L_n(-s^2).

Only the Python standard library is used.
"""

import sys
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 200
D = Decimal
PI = D("3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706798214808651328230664709384460955058223172535940812848111745028410270193852110555964462294895493038196")


class C:
    """Complex numbers over Decimal."""

    def __init__(self, re, im=D(0)):
        self.re, self.im = D(re), D(im)

    def __add__(self, o):
        o = o if isinstance(o, C) else C(o)
        return C(self.re + o.re, self.im + o.im)

    __radd__ = __add__

    def __sub__(self, o):
        o = o if isinstance(o, C) else C(o)
        return C(self.re - o.re, self.im - o.im)

    def __rsub__(self, o):
        return C(o) - self

    def __mul__(self, o):
        o = o if isinstance(o, C) else C(o)
        return C(self.re * o.re - self.im * o.im, self.re * o.im + self.im * o.re)

    __rmul__ = __mul__

    def __truediv__(self, o):
        o = o if isinstance(o, C) else C(o)
        d = o.re * o.re + o.im * o.im
        return C((self.re * o.re + self.im * o.im) / d, (self.im * o.re - self.re * o.im) / d)

    def __rtruediv__(self, o):
        return C(o) / self

    def __neg__(self):
        return C(-self.re, -self.im)

    def norm(self):
        return self.re * self.re + self.im * self.im

    def abs(self):
        return self.norm().sqrt()

    def sqrt(self):
        # principal square root
        r = self.abs()
        re = ((r + self.re) / 2).sqrt()
        im = ((r - self.re) / 2).sqrt()
        return C(re, im if self.im >= 0 else -im)


def cos(x):
    getcontext().prec += 5
    x = x % (2 * PI)
    s, t, i = D(1), D(1), 0
    while True:
        i += 2
        t = -t * x * x / (i * (i - 1))
        if abs(t) < D(10) ** -210:
            break
        s += t
    getcontext().prec -= 5
    return +s


def sin(x):
    return cos(x - PI / 2)


def horner(coeffs, x):
    """Value and derivative of sum coeffs[k] x^k."""
    v, d = C(0), C(0)
    for c in reversed(coeffs):
        d = d * x + v
        v = v * x + c
    return v, d


def aberth(coeffs, start):
    x = list(start)
    n = len(x)
    tol = D(10) ** -100
    for _ in range(2000):
        worst = D(0)
        for i in range(n):
            v, d = horner(coeffs, x[i])
            if v.norm() == 0:
                continue
            ratio = v / d
            s = C(0)
            for j in range(n):
                if j != i:
                    s = s + 1 / (x[i] - x[j])
            step = ratio / (1 - ratio * s)
            x[i] = x[i] - step
            worst = max(worst, step.abs() / x[i].abs())
        if worst < tol:
            return x
    raise RuntimeError("no convergence")


def circle(n, radius, centre=D(0)):
    return [C(centre + radius * cos(PI * (2 * i + D("0.5")) / n), radius * sin(PI * (2 * i + D("0.5")) / n))
            for i in range(n)]


def factorial(n):
    r = 1
    for i in range(2, n + 1):
        r *= i
    return r


def bessel(n):
    coeffs = [D(factorial(2 * n - k)) / D(2 ** (n - k) * factorial(k) * factorial(n - k)) for k in range(n + 1)]
    radius = (coeffs[0] / coeffs[n]) ** (D(1) / n)
    roots = aberth(coeffs, circle(n, radius, -D(n) / 3))

    def excess(w):
        s = D(0)
        for p in roots:
            s += ((C(0, w) - p).norm() / p.norm()).ln()
        return s - D(2).ln()

    lo, hi = D(0), D(1)
    while excess(hi) < 0:
        hi *= 2
    for _ in range(400):
        mid = (lo + hi) / 2
        if excess(mid) < 0:
            lo = mid
        else:
            hi = mid
    w = (lo + hi) / 2
    return [p / w for p in roots]


def poly_mul(a, b):
    r = [Fraction(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for j, y in enumerate(b):
            r[i + j] += x * y
    return r


def poly_add(a, b):
    n = max(len(a), len(b))
    return [(a[i] if i < len(a) else 0) + (b[i] if i < len(b) else 0) for i in range(n)]


def poly_scale(a, c):
    return [x * c for x in a]


def legendre_polys(m):
    p = [[Fraction(1)], [Fraction(0), Fraction(1)]]
    for k in range(1, m):
        # (k + 1) P_{k+1} = (2k + 1) x P_k - k P_{k-1}
        nxt = poly_add(poly_scale([Fraction(0)] + p[k], Fraction(2 * k + 1, k + 1)),
                       poly_scale(p[k - 1], Fraction(-k, k + 1)))
        p.append(nxt)
    return p


def poly_compose_linear(a, c0, c1):
    """a(c0 + c1 w) as a polynomial in w."""
    r = [Fraction(0)]
    power = [Fraction(1)]
    for x in a:
        r = poly_add(r, poly_scale(power, x))
        power = poly_mul(power, [Fraction(c0), Fraction(c1)])
    return r


def legendre_l(n):
    """Coefficients of L_n(w), w = omega^2, exact."""
    odd = n % 2 == 1
    k = (n - 1) // 2 if odd else (n - 2) // 2
    p = legendre_polys(max(k, 1))
    q = [Fraction(0)]
    for i in range(k + 1):
        if odd or i % 2 == k % 2:
            q = poly_add(q, poly_scale(p[i], 2 * i + 1))
    g = poly_mul(q, q)
    norm = Fraction(2 * (k + 1) ** 2) if odd else Fraction((k + 1) * (k + 2))
    if not odd:
        g = poly_mul(g, [Fraction(1), Fraction(1)])
    # integral from -1 to y
    integral = [Fraction(0)] + [c / (i + 1) for i, c in enumerate(g)]
    at_minus_one = sum(c * (-1) ** i for i, c in enumerate(integral))
    integral[0] -= at_minus_one
    l = poly_compose_linear(integral, -1, 2)
    l = [c / norm for c in l]
    while len(l) > n + 1 and l[-1] == 0:
        l.pop()
    assert sum(l) == 1, "L_n(1) must be 1"
    return l


def legendre(n):
    l = legendre_l(n)
    coeffs = [D(c.numerator) / D(c.denominator) for c in l]
    coeffs[0] += 1
    radius = (abs(coeffs[0]) / abs(coeffs[n])) ** (D(1) / n)
    w = aberth(coeffs, circle(n, radius))
    # w = omega^2 = -s^2: the left half-plane root s = -sqrt(-w)
    return [-(-x).sqrt() for x in w]


def split(roots, n):
    """Upper members of the conjugate pairs and the real roots."""
    roots = sorted(roots, key=lambda r: abs(r.im))
    reals = [r.re for r in roots[: n % 2]]
    pairs = sorted([r for r in roots[n % 2:] if r.im > 0], key=lambda r: r.im)
    assert len(pairs) == n // 2, (n, len(pairs))
    return pairs, reals


def emit(name, family):
    print(f"// {name}: for each order 1..50, the pole pairs (upper members, by")
    print("// rising imaginary part) and the real pole of an odd order.")
    print(f"const pole_table {name}[50] = {{")
    for n in range(1, 51):
        pairs, reals = split(family(n), n)
        real = "%.17e" % float(reals[0]) if reals else "0.0"
        print(f"    {{{n}, {real}, {{")
        for r in pairs:
            print("        {%.17e, %.17e}," % (float(r.re), float(r.im)))
        print("    }},")
        sys.stderr.write(f"{name} {n}\n")
    print("};")
    print()


print("// Generated by libs/iir/tools/generate_poles.py; do not edit.")
print()
emit("bessel_poles", bessel)
emit("legendre_poles", legendre)
