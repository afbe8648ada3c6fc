# Writes a W x H track: a road ring R cells wide inside a four-cell grass
# border, a goal line across the top straight and the start just left of it.
BEGIN {
    print W " " H
    g4 = "gggg"
    grass = ""; for (i = 0; i < W; ++i) grass = grass "g"
    road = ""; for (i = 0; i < R; ++i) road = road "."
    inner = ""; for (i = 0; i < W - 2 * (R + 4); ++i) inner = inner "g"
    full = ""; for (i = 0; i < W - 8; ++i) full = full "."
    c = int(W / 2)
    for (r = 0; r < H; ++r) {
        if (r < 4 || r >= H - 4) { print grass; continue }
        if (r >= R + 4 && r < H - R - 4) { print g4 road inner road g4; continue }
        line = g4 full g4
        if (r < R + 4) {
            line = substr(line, 1, c) "!" substr(line, c + 2)
            if (r == int(R / 2) + 4) line = substr(line, 1, c - 5) "*" substr(line, c - 3)
        }
        print line
    }
}
