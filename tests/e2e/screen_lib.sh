# Reading the X screen back: Xvfb keeps its screen in an XWD file; a copy of
# it is read pixel by pixel. Start the server with start_screen_x.

start_screen_x() {
    mkdir -p "$E2E_TMP/fb"
    start_x -fbdir "$E2E_TMP/fb"
}

# Copies the screen as it is now to $E2E_TMP/screen.xwd.
grab_screen() {
    cp "$E2E_TMP/fb/Xvfb_screen0" "$E2E_TMP/screen.xwd" || fail "no screen file"
}

# Field $2 (0-based) of the file's big-endian 32-bit header.
xwd_field() {
    od -An -tu4 --endian=big -j $(($2 * 4)) -N4 "$1" | tr -d ' '
}

# Prints "r g b" of the grabbed screen at x=$1, y=$2 (32-bit pixels, least
# significant byte first: blue, green, red).
screen_pixel() {
    local f=$E2E_TMP/screen.xwd
    local header bpl ncolors offset
    header=$(xwd_field "$f" 0)
    bpl=$(xwd_field "$f" 12)
    ncolors=$(xwd_field "$f" 19)
    offset=$((header + ncolors * 12 + $2 * bpl + $1 * 4))
    od -An -tu1 -j "$offset" -N3 "$f" | awk '{print $3, $2, $1}'
}

# True when the pixel at ($1, $2) is within $6 of the colour ($3, $4, $5).
pixel_near() {
    local r g b
    read -r r g b <<<"$(screen_pixel "$1" "$2")"
    local d
    for d in $((r - $3)) $((g - $4)) $((b - $5)); do
        [ ${d#-} -le "$6" ] || return 1
    done
    return 0
}
