# NUMERIC keys compare by the exact decimal value as written, whatever the
# number of digits: a few thousand random numbers (long digit strings,
# leading and trailing zeros, signs, exponents up to 17 digits, infinities,
# numbers a double cannot tell apart) sorted by Python's exact decimal
# arithmetic are in order for the check, by both reading rules and in both
# orders, and the faults planted among them are found, no more and no less.
import random
from decimal import Decimal

import pytest

import quernlow


def digits(rng, most):
    return "".join(rng.choice("0123456789") for _ in range(rng.randint(1, most)))


def number(rng):
    """A random NUMERIC key text that is a number and nothing else."""
    kind = rng.random()
    if kind < 0.02:
        return rng.choice(["+INF", "-INF"])
    sign = rng.choice(["", "", "-", "+"])
    if kind < 0.3:  # integers near 2^53 and 2^63, where doubles run out of digits
        base = rng.choice([2**53, 2**63, 10**18, 1234567890123456789])
        return sign + str(base + rng.randint(-3, 3))
    whole = digits(rng, 40) if rng.random() < 0.8 else ""
    frac = digits(rng, 40) if rng.random() < 0.5 or not whole else ""
    text = sign + ("0" * rng.randint(0, 3) if rng.random() < 0.2 else "") + whole
    if frac or rng.random() < 0.1:
        text += "." + frac
    if rng.random() < 0.3:
        e = rng.choice([rng.randint(0, 30), rng.randint(0, 400), rng.randint(0, 10**17)])
        text += rng.choice("eE") + rng.choice(["", "+", "-"]) + str(e)
    return text


def near(rng, text):
    """Another way of writing `text`'s number, or one a last digit away."""
    if "INF" in text:
        return text
    choice = rng.random()
    if choice < 0.3:
        return text + ("0" * rng.randint(1, 5) if "." in text and "e" not in text.lower() else "")
    if choice < 0.6 and "e" not in text.lower():
        return text + "e0"
    last = max(i for i, c in enumerate(text) if c.isdigit())
    return text[:last] + rng.choice("0123456789") + text[last + 1:]


def texts(seed, count=3000):
    rng = random.Random(seed)
    out = []
    while len(out) < count:
        t = number(rng)
        out.append(t)
        if rng.random() < 0.3:
            out.append(near(rng, t))
    return out


def faults_by_rule(values, unique=False):
    """The records (1 up) at fault, as the check goes: each record against
    the one before, a record after a fault only a new base."""
    found, base = [], None
    for i, v in enumerate(values, start=1):
        if base is not None and (v < base or (unique and v == base)):
            found.append(i)
            base = None
            continue
        base = v
    return found


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_numbers_sorted_exactly_are_in_order_and_planted_faults_are_found(write, seed):
    numbers = sorted(texts(seed), key=Decimal)
    values = [Decimal(t) for t in numbers]
    assert max(len(t) for t in numbers) < 100  # no key is cut to its first 99 bytes
    ascending = write("ascending.csv", "\n".join(numbers).encode() + b"\n")
    descending = write("descending.csv", "\n".join(reversed(numbers)).encode() + b"\n")
    for csv in (False, True):
        assert quernlow.check(ascending, "1:n", csv=csv).ok
        assert quernlow.check(descending, "1:n:d", csv=csv).ok
        # Equal numbers, however written, are duplicates under unique keys.
        got = [f.record for f in quernlow.check(ascending, "1:n", unique=True, all=True, csv=csv).faults]
        assert got == faults_by_rule(values, unique=True)

    # Swap neighbours that differ, here and there: each swap is one fault.
    rng = random.Random(seed)
    planted = list(numbers)
    for i in rng.sample(range(len(planted) - 1), 60):
        planted[i], planted[i + 1] = planted[i + 1], planted[i]
    want = faults_by_rule([Decimal(t) for t in planted])
    assert want
    path = write("planted.csv", "\n".join(planted).encode() + b"\n")
    for csv in (False, True):
        got = [f.record for f in quernlow.check(path, "1:n", all=True, csv=csv).faults]
        assert got == want
