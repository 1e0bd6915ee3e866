#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the example systems (examples/*.planets) from published figures.
# The sources are named beside each figure and in docs/system-format.md.
#
# Every example lies flat in one plane facing the viewer, a little in front of
# it (positive z), centred on its barycentre and with no net momentum, so it
# stays in the middle of the view. Orbital inclinations are left out: the
# view's depth scale grows with the square root of the depth, so even a few
# degrees of tilt would distort the orbits on screen.
#   python3 scripts/make-examples.py
import colorsys
import json
import math
import os
import random

G = 6.67e-11  # the program's gravitational constant
AU = 1.495978707e11  # m (IAU 2012)
DAY = 86400.0

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "examples")


def body(name, mass, radius, color, r=0.0, angle=0.0, speed=0.0, around=None):
    """A body at distance r (m) from `around` (or the origin) at `angle`
    degrees, moving counter-clockwise on screen at `speed` (m/s) relative to
    it."""
    a = math.radians(angle)
    px, py = r * math.cos(a), r * math.sin(a)
    vx, vy = -speed * math.sin(a), speed * math.cos(a)
    if around is not None:
        px += around["p"][0]
        py += around["p"][1]
        vx += around["v"][0]
        vy += around["v"][1]
    return {"name": name, "m": mass, "radius": radius, "color": color, "p": [px, py], "v": [vx, vy]}


def centre(bodies):
    """Moves the barycentre to the origin and takes out the net momentum."""
    total = sum(b["m"] for b in bodies)
    for k in ("p", "v"):
        for axis in (0, 1):
            mean = sum(b["m"] * b[k][axis] for b in bodies) / total
            for b in bodies:
                b[k][axis] -= mean


def write(file, title, distance, depth, time_scale, track_seconds, bodies, mass_unit=1e24,
          velocity_unit=1000.0, extra=None):
    """depth: the plane's distance in front of the viewer, in distance units;
    extra: keys written after the bodies."""
    centre(bodies)
    z = depth * distance
    lines = []
    for b in bodies:
        entry = {
            "name": b["name"],
            "position": [b["p"][0], b["p"][1], z],
            "velocity": [b["v"][0], b["v"][1], 0],
            "mass": b["m"],
            "radius": b["radius"],
            "color": b["color"],
        }
        lines.append("    " + json.dumps(entry))
    head = {
        "format": "simulation-system",
        "version": 1,
        "title": title,
        "units": {
            "distance": distance,
            "mass": mass_unit,
            "velocity": velocity_unit,
            "forceScale": 0,
            "timeScale": time_scale,
        },
        "trackSeconds": track_seconds,
        "sitOn": None,
        "lookAt": None,
    }
    text = "{\n"
    for key, value in head.items():
        text += "  " + json.dumps(key) + ": " + json.dumps(value) + ",\n"
    text += '  "bodies": [\n' + ",\n".join(lines) + "\n  ]"
    for key, value in (extra or {}).items():
        text += ",\n  " + json.dumps(key) + ": " + json.dumps(value)
    text += "\n}\n"
    with open(os.path.join(OUT, file), "w") as f:
        f.write(text)


# NASA Goddard, Planetary Fact Sheets (nssdc.gsfc.nasa.gov/planetary/factsheet/):
# mass (10^24 kg), volumetric mean radius (km), perihelion (10^6 km), maximum
# orbital velocity (km/s), longitude of perihelion (deg). The Moon: perigee
# and maximum orbital velocity about the Earth.
SUN = dict(mass=1988500e24, radius=695700e3)
MERCURY = dict(mass=0.33010e24, radius=2439.7e3, peri=46.000e9, vmax=58.98e3, lon=77.45645)
VENUS = dict(mass=4.8673e24, radius=6051.8e3, peri=107.480e9, vmax=35.26e3, lon=131.53298)
EARTH = dict(mass=5.9722e24, radius=6371.0e3, peri=147.092e9, vmax=30.29e3, lon=102.94719)
MARS = dict(mass=0.64169e24, radius=3389.5e3, peri=206.650e9, vmax=26.50e3, lon=336.04084)
MOON = dict(mass=0.07346e24, radius=1737.4e3, peri=0.3633e9, vmax=1.082e3)

# NASA Goddard, Jupiter Fact Sheet and Jovian Satellite Fact Sheet: semi-major
# axis (10^3 km), sidereal period (days), mass (10^20 kg), mean radius (km).
# The moons move on circles at the mean speed 2πa/T.
JUPITER = dict(mass=1898.13e24, radius=69911e3)
GALILEANS = [
    ("Io", 421.8e6, 1.769, 893.2e20, 1821.5e3, "#e8d85a", 0),
    ("Europa", 671.1e6, 3.551, 480.0e20, 1560.8e3, "#c8b896", 100),
    ("Ganymede", 1070.4e6, 7.155, 1481.9e20, 2631.2e3, "#a89a8a", 210),
    ("Callisto", 1882.7e6, 16.689, 1075.9e20, 2410.3e3, "#8a7a6a", 300),
]


def planet(name, facts, color, sun):
    # At perihelion, in the direction of its longitude of perihelion, so each
    # orbit keeps its real orientation.
    return body(name, facts["mass"], facts["radius"], color, facts["peri"], facts["lon"],
                facts["vmax"], around=sun)


def main():
    os.makedirs(OUT, exist_ok=True)

    sun = body("Sun", SUN["mass"], SUN["radius"], "#ffcc33")
    earth = planet("Earth", EARTH, "#4a86ff", sun)
    moon = body("Moon", MOON["mass"], MOON["radius"], "#d0d0d0", MOON["peri"],
                EARTH["lon"] + 90, MOON["vmax"], around=earth)
    # One day a tick: a year in 36.5 s. At this scale the Moon rides with the
    # Earth; the next example shows its month. The Earth comes last, so its
    # dot is drawn over the Moon's.
    write("1-sun-earth-moon.planets", "Sun, Earth and Moon", 5e8, 0.25, DAY, 36.6,
          [sun, moon, earth])

    earth = body("Earth", EARTH["mass"], EARTH["radius"], "#4a86ff")
    moon = body("Moon", MOON["mass"], MOON["radius"], "#d0d0d0", MOON["peri"], 0, MOON["vmax"],
                around=earth)
    # Six hours a tick: a month in 11 s.
    write("2-earth-moon.planets", "Earth and Moon", 1.5e6, 0.25, DAY / 4, 11, [earth, moon])

    sun = body("Sun", SUN["mass"], SUN["radius"], "#ffcc33")
    planets = [
        planet("Mercury", MERCURY, "#a8a8a8", sun),
        planet("Venus", VENUS, "#e8cc90", sun),
        planet("Earth", EARTH, "#4a86ff", sun),
        planet("Mars", MARS, "#e0603a", sun),
    ]
    # Two days a tick: Mercury's year in 4.4 s, Mars's in 34 s.
    write("3-inner-planets.planets", "Sun and the inner planets", 1e9, 0.25, 2 * DAY, 34.4,
          [sun] + planets)

    jupiter = body("Jupiter", JUPITER["mass"], JUPITER["radius"], "#d8b07a")
    moons = [
        body(name, m, r, color, a, angle, 2 * math.pi * a / (period * DAY), around=jupiter)
        for name, a, period, m, r, color, angle in GALILEANS
    ]
    # Two hours a tick: Io goes round in 2.1 s, Callisto in 20 s.
    write("4-jupiter-moons.planets", "Jupiter and its four large moons", 8e6, 0.25, 7200, 20.1,
          [jupiter] + moons)

    # The figure-eight orbit of three equal masses: Chenciner and Montgomery,
    # Annals of Mathematics 152 (2000) 881-901, with the initial conditions
    # computed by C. Simó (G = m = 1): x1 = -x2 = (0.97000436, -0.24308753),
    # x3 = 0, v3 = (-0.93240737, -0.86473146), v1 = v2 = -v3/2; period
    # 6.32591398. Here three Suns, one length unit = 1 AU.
    length, mass = AU, SUN["mass"]
    t0 = math.sqrt(length**3 / (G * mass))
    speed = length / t0
    v3 = (-0.93240737, -0.86473146)
    stars = []
    for name, (x, y), (vx, vy), color in [
        ("Alpha", (0.97000436, -0.24308753), (-v3[0] / 2, -v3[1] / 2), "#ffd060"),
        ("Beta", (-0.97000436, 0.24308753), (-v3[0] / 2, -v3[1] / 2), "#60c0ff"),
        ("Gamma", (0.0, 0.0), v3, "#ff7080"),
    ]:
        stars.append({"name": name, "m": mass, "radius": SUN["radius"], "color": color,
                      "p": [x * length, y * length], "v": [vx * speed, vy * speed]})
    period = 6.32591398 * t0
    # One period in 60 ticks, six seconds.
    write("5-figure-eight.planets", "Figure-eight: three stars on one orbit", 6e8, 0.25,
          period / 60, 6.1, stars)

    # Kepler-16: Doyle et al., Science 333 (2011) 1602-1606. Stars A and B:
    # 0.6897 and 0.20255 solar masses, radii 0.6489 and 0.22623 solar radii,
    # semi-major axis 0.22431 AU, eccentricity 0.15944. Planet b: 0.333
    # Jupiter masses, 0.7538 Jupiter radii, 0.7048 AU from the pair on a
    # nearly circular orbit.
    # Solar and Jupiter units from the fact sheets (Jupiter: equatorial radius).
    msun, rsun = SUN["mass"], SUN["radius"]
    mjup, rjup = JUPITER["mass"], 71492e3
    ma, mb = 0.6897 * msun, 0.20255 * msun
    a, e = 0.22431 * AU, 0.15944
    total = ma + mb
    rp = a * (1 - e)
    vp = math.sqrt(G * total * (1 + e) / (a * (1 - e)))  # relative speed at periastron
    star_a = body("Kepler-16 A", ma, 0.6489 * rsun, "#ffb060", mb / total * rp, 180,
                  mb / total * vp)
    star_b = body("Kepler-16 B", mb, 0.22623 * rsun, "#ff5a3c", ma / total * rp, 0,
                  ma / total * vp)
    mp, ap = 0.333 * mjup, 0.7048 * AU
    b = body("Kepler-16 b", mp, 0.7538 * rjup, "#c8e0a0", ap, 90,
             math.sqrt(G * (total + mp) / ap))
    # One day a tick: the pair goes round in 4.1 s, the planet in 23 s.
    write("6-binary-star.planets", "Binary star with a planet (Kepler-16)", 4e8, 0.25, DAY, 23,
          [star_a, star_b, b])


    # A cold cloud of sixty rocky bodies, 3000 kg/m^3, each of 1 to 9 times
    # 10^22 kg, spread evenly over a disc 2 x 10^8 m across and turning
    # slowly (a fifth of the speed that would hold each on a circle): it falls
    # in on itself within a day and the bodies that touch merge, into a few
    # that go round each other. Ten minutes a tick: the first merges come
    # within ten seconds of starting. The places and masses come from a fixed
    # seed, so the file is the same every time.
    write("7-merging-cloud.planets", "A cloud of rocks merging into a few", 4e5, 0.25, 600, 6,
          cloud(60, 1e8, 7), extra={"integrator": "leapfrog", "collisions": "merge"})


def cloud(count, radius, seed):
    rng = random.Random(seed)
    density = 3000.0
    bodies = []
    for k in range(count):
        m = rng.uniform(1, 9) * 1e22
        # Even over the disc: the square root of a uniform share of its area.
        r = radius * math.sqrt(rng.random())
        angle = rng.uniform(0, 360)
        bodies.append(dict(m=m, r=r, angle=angle, k=k))
    total = sum(b["m"] for b in bodies)
    out = []
    for b in bodies:
        inside = sum(o["m"] for o in bodies if o["r"] <= b["r"])
        speed = 0.2 * math.sqrt(G * inside / b["r"]) if b["r"] > 0 else 0.0
        size = (3 * b["m"] / (4 * math.pi * density)) ** (1 / 3)
        hue = (b["k"] * 37) % 360
        out.append(body("Rock %d" % (b["k"] + 1), b["m"], size, colour(hue), b["r"],
                        b["angle"], speed))
    assert total > 0
    return out


def colour(hue):
    """A light colour of the hue (degrees), as #rrggbb."""
    r, g, b = colorsys.hls_to_rgb(hue / 360.0, 0.7, 0.6)
    return "#%02x%02x%02x" % (round(r * 255), round(g * 255), round(b * 255))


if __name__ == "__main__":
    main()
