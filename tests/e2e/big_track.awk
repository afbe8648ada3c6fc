# Writes an N x N track: a road ring R cells wide inside a grass border, a goal
# line across the top straight and the start just left of it.
BEGIN {
    print N " " N
    g4 = "gggg"; grass = ""; for (i = 0; i < N; ++i) grass = grass "g"
    road = ""; for (i = 0; i < R; ++i) road = road "."
    inner = ""; for (i = 0; i < N - 2 * (R + 4); ++i) inner = inner "g"
    full = ""; for (i = 0; i < N - 8; ++i) full = full "."
    for (r = 0; r < N; ++r) {
        if (r < 4 || r >= N - 4) { print grass; continue }
        if (r < R + 4 || r >= N - R - 4) {
            line = g4 full g4
            if (r < R + 4) {
                c = int(N / 2)
                line = substr(line, 1, c) "!" substr(line, c + 2)
                if (r == int(R / 2) + 4) line = substr(line, 1, c - 5) "*" substr(line, c - 3)
            }
            print line
        } else {
            print g4 road inner road g4
        }
    }
}
