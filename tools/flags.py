"""The flags drawn in front of the languages of the start page's list.

Each flag is drawn at any size into a small canvas: stripes and bars snap to
whole pixels so that they stay crisp at 16 x 12, and curved or slanted shapes
(discs, crescents, stars, triangles) are supersampled and blended.
"""
import math

SUPERSAMPLE = 4


class canvas:
    """An opaque RGB picture, width x height pixels, rows top to bottom."""

    def __init__(self, width, height, colour=(255, 255, 255)):
        self.width, self.height = width, height
        self.rows = [[tuple(colour) for _ in range(width)] for _ in range(height)]

    def span(self, start, stop, length):
        """Whole pixels [a, b) covering the fraction [start, stop) of length."""
        return int(round(start * length)), int(round(stop * length))

    def rect(self, x0, y0, x1, y1, colour):
        """Fills a rectangle given in fractions of the width and the height."""
        ax, bx = self.span(x0, x1, self.width)
        ay, by = self.span(y0, y1, self.height)
        for y in range(ay, by):
            for x in range(ax, bx):
                self.rows[y][x] = tuple(colour)

    def pixels(self, x0, y0, x1, y1, colour):
        """Fills whole pixels [x0, x1) x [y0, y1) given in pixels."""
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.rows[y][x] = tuple(colour)

    def stripes(self, colours, weights=None, vertical=False):
        """Equal (or weighted) stripes across the whole flag, top or hoist first."""
        weights = weights or [1] * len(colours)
        total, start = float(sum(weights)), 0.0
        for colour, weight in zip(colours, weights):
            stop = start + weight / total
            if vertical:
                self.rect(start, 0, stop, 1, colour)
            else:
                self.rect(0, start, 1, stop, colour)
            start = stop

    def shape(self, inside, colour):
        """Blends colour over the pixels by the part of each that inside(x, y)
        covers; x and y are in pixels, (0, 0) the top-left corner."""
        n = SUPERSAMPLE
        for py in range(self.height):
            for px in range(self.width):
                hits = sum(inside(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                           for sy in range(n) for sx in range(n))
                if hits:
                    k = hits / (n * n)
                    old = self.rows[py][px]
                    self.rows[py][px] = tuple(o + (c - o) * k for o, c in zip(old, colour))

    def framed(self):
        """The finished picture with a soft darker edge, so that white flags
        stand out from the white list and every flag has a visible outline."""
        out = []
        for y, row in enumerate(self.rows):
            line = []
            for x, (r, g, b) in enumerate(row):
                edge = x in (0, self.width - 1) or y in (0, self.height - 1)
                k = 0.78 if edge else 1.0
                line.append(tuple(int(round(c * k)) for c in (r, g, b)) + (255,))
            out.append(line)
        return out


# Shapes: functions of a point (x, y) in pixels.

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


def star(cx, cy, r, points=5, inner=0.382, turn=-90.0):
    corners = []
    for i in range(points * 2):
        radius = r if i % 2 == 0 else r * inner
        angle = math.radians(turn + i * 180.0 / points)
        corners.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return polygon(corners)


def outline(shape_a, shape_b):
    """Inside a but not inside b."""
    return lambda x, y: shape_a(x, y) and not shape_b(x, y)


def either(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


# The flags, each a function of the size.

def striped(colours, vertical=False):
    """A flag of equal stripes only."""
    def draw(w, h):
        c = canvas(w, h)
        c.stripes(colours, vertical=vertical)
        return c
    return draw


germany = striped([BLACK, (221, 0, 0), (255, 206, 0)])


def denmark(w, h):
    c = canvas(w, h, (200, 16, 46))
    c.rect(12 / 37, 0, 16 / 37, 1, WHITE)
    c.rect(0, 12 / 28, 1, 16 / 28, WHITE)
    return c


def nordic_cross(w, h, field, border, cross):
    """Norway's proportions 6:1:2:1:12 across and 6:1:2:1:6 down."""
    c = canvas(w, h, field)
    c.rect(6 / 22, 0, 10 / 22, 1, border)
    c.rect(0, 6 / 16, 1, 10 / 16, border)
    c.rect(7 / 22, 0, 9 / 22, 1, cross)
    c.rect(0, 7 / 16, 1, 9 / 16, cross)
    return c


def norway(w, h):
    return nordic_cross(w, h, (186, 12, 47), WHITE, (0, 32, 91))


def spain(w, h):
    c = canvas(w, h)
    red, yellow = (170, 21, 27), (241, 191, 0)
    c.stripes([red, yellow, red], [1, 2, 1])
    # The arms, a small crowned shield on the hoist side of the yellow band.
    x0 = int(round(w * 0.22))
    y0 = int(round(h * 0.36))
    c.pixels(x0, y0, x0 + 2, y0 + 3, (173, 21, 25))
    c.pixels(x0, y0 - 1, x0 + 2, y0, (196, 140, 50))
    return c


france = striped([(0, 35, 149), WHITE, (237, 41, 57)], vertical=True)


def united_states(w, h):
    c = canvas(w, h, WHITE)
    red, blue = (178, 34, 52), (60, 59, 110)
    # One-pixel stripes, red at the top and at the bottom.
    rows = h if h % 2 else h - 1
    for y in range(0, rows, 2):
        c.pixels(0, y, w, y + 1, red)
    if rows < h:
        c.pixels(0, h - 1, w, h, red)
    canton_w, canton_h = int(round(w * 0.45)), (rows + 1) // 2 + (1 if rows // 2 % 2 else 0)
    c.pixels(0, 0, canton_w, canton_h, blue)
    # The stars as a checker of light dots.
    for y in range(1, canton_h - 1):
        for x in range(1, canton_w - 1):
            if (x + y) % 2 == 0:
                c.pixels(x, y, x + 1, y + 1, (200, 205, 225))
    return c


italy = striped([(0, 140, 69), (244, 245, 240), (205, 33, 42)], vertical=True)


netherlands = striped([(174, 28, 40), WHITE, (33, 70, 139)])


def portugal(w, h):
    c = canvas(w, h)
    c.stripes([(4, 106, 56), (218, 41, 28)], [2, 3], vertical=True)
    # The armillary sphere with the shield, on the line between the fields.
    cx, cy, r = w * 0.4, h * 0.5, h * 0.27
    c.shape(disc(cx, cy, r), (255, 204, 0))
    c.shape(disc(cx, cy, r * 0.62), WHITE)
    c.shape(disc(cx, cy, r * 0.42), (218, 41, 28))
    return c


def turkey(w, h):
    c = canvas(w, h, (227, 10, 23))
    g = h
    cx, cy = w * 0.38, h * 0.5
    crescent = outline(disc(cx, cy, g * 0.25), disc(cx + g * 0.0625, cy, g * 0.2))
    c.shape(crescent, WHITE)
    c.shape(star(cx + g * 0.36, cy, g * 0.19, inner=0.5, turn=180.0), WHITE)
    return c


bulgaria = striped([WHITE, (0, 150, 110), (214, 38, 18)])


romania = striped([(0, 43, 127), (252, 209, 22), (206, 17, 38)], vertical=True)


def china(w, h):
    c = canvas(w, h, (238, 28, 37))
    yellow = (255, 222, 0)
    sx, sy = w / 30.0, h / 20.0
    c.shape(star(5 * sx, 5 * sy, 3 * sy), yellow)
    for x, y in ((10, 2), (12, 4), (12, 7), (10, 9)):
        c.shape(star(x * sx, y * sy, 1.7 * sy, inner=0.5), yellow)
    return c


def czechia(w, h):
    c = canvas(w, h)
    c.stripes([WHITE, (215, 20, 26)])
    c.shape(polygon([(0, 0), (w * 0.5, h * 0.5), (0, h)]), (17, 69, 126))
    return c


def greece(w, h):
    c = canvas(w, h)
    blue = (13, 94, 175)
    c.stripes([blue if i % 2 == 0 else WHITE for i in range(9)])
    # The canton: five stripes high, as wide as high, with a white cross.
    side = int(round(h * 5 / 9))
    c.pixels(0, 0, side, side, blue)
    mid = side // 2
    c.pixels(0, mid, side, mid + 1, WHITE)
    c.pixels(mid, 0, mid + 1, side, WHITE)
    return c


poland = striped([WHITE, (220, 20, 60)])


def israel(w, h):
    c = canvas(w, h)
    blue = (0, 56, 184)
    c.rect(0, 2 / 22, 1, 5 / 22, blue)
    c.rect(0, 17 / 22, 1, 20 / 22, blue)
    cx, cy, r = w * 0.5, h * 0.5, h * 0.27
    up = polygon([(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
                  for a in (-90, 30, 150)])
    down = polygon([(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
                    for a in (90, 210, 330)])
    inner = r * 0.55
    up_in = polygon([(cx + inner * math.cos(math.radians(a)), cy + inner * math.sin(math.radians(a)))
                     for a in (-90, 30, 150)])
    down_in = polygon([(cx + inner * math.cos(math.radians(a)), cy + inner * math.sin(math.radians(a)))
                       for a in (90, 210, 330)])
    c.shape(either(outline(up, up_in), outline(down, down_in)), blue)
    return c


def vietnam(w, h):
    c = canvas(w, h, (218, 37, 29))
    c.shape(star(w * 0.5, h * 0.53, h * 0.36), (255, 255, 0))
    return c


def japan(w, h):
    c = canvas(w, h)
    c.shape(disc(w * 0.5, h * 0.5, h * 0.3), (188, 0, 45))
    return c


hungary = striped([(205, 42, 62), WHITE, (67, 111, 77)])


# The civil flag: the tricolour without the arms.
serbia = striped([(198, 54, 60), (12, 64, 118), WHITE])


def arab_revolt(w, h):
    # The pan-Arab colours of the flag of the Arab Revolt: a plain flag
    # that stands for the language without any national emblem or script.
    c = canvas(w, h)
    c.stripes([BLACK, (0, 122, 61), WHITE])
    c.shape(polygon([(0, 0), (w * 0.42, h * 0.5), (0, h)]), (206, 17, 38))
    return c


def slovenia(w, h):
    c = canvas(w, h)
    blue, red = (0, 82, 180), (237, 28, 36)
    c.stripes([WHITE, blue, red])
    # The arms across the white and blue bands on the hoist side: a blue
    # shield with a white peak, edged in red.
    x0, y0 = int(round(w * 0.19)), int(round(h * 0.17))
    c.pixels(x0, y0, x0 + 4, y0 + 4, red)
    c.pixels(x0 + 1, y0 + 4, x0 + 3, y0 + 5, red)
    c.pixels(x0 + 1, y0 + 1, x0 + 3, y0 + 3, blue)
    c.pixels(x0 + 1, y0 + 3, x0 + 3, y0 + 4, WHITE)
    return c


russia = striped([WHITE, (0, 57, 166), (213, 43, 30)])


def croatia(w, h):
    c = canvas(w, h)
    red, blue = (230, 0, 0), (23, 23, 150)
    c.stripes([red, WHITE, blue])
    # The chequered shield in the middle, four by five squares and a
    # rounded foot.
    x0 = w // 2 - 2
    y0 = int(round(h / 3)) - 1
    for y in range(5):
        for x in range(4):
            if y == 4 and x in (0, 3):
                continue
            c.pixels(x0 + x, y0 + y, x0 + x + 1, y0 + y + 1, red if (x + y) % 2 == 0 else WHITE)
    return c


# Icon id, file name and drawing of every flag icon. 142, 154, 160 and 164
# stand for the languages of the table that the start page does not list.
FLAGS = [
    (141, 'de', germany),
    (142, 'dk', denmark),
    (143, 'es', spain),
    (144, 'fr', france),
    (145, 'us', united_states),
    (146, 'it', italy),
    (147, 'nl', netherlands),
    (148, 'pt', portugal),
    (149, 'tr', turkey),
    (150, 'bg', bulgaria),
    (151, 'ro', romania),
    (152, 'cn', china),
    (153, 'cz', czechia),
    (154, 'no', norway),
    (155, 'gr', greece),
    (156, 'pl', poland),
    (157, 'il', israel),
    (158, 'vn', vietnam),
    (160, 'jp', japan),
    (161, 'hu', hungary),
    (162, 'rs', serbia),
    (163, 'arab', arab_revolt),
    (164, 'si', slovenia),
    (165, 'ru', russia),
    (166, 'hr', croatia),
]
