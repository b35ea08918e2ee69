# render --apng/--gif/--fps and the gallery, read back by nyxfx-readback (libpng, giflib):
#   -DNYXFX=<program> -DREADBACK=<program> -DDATA=<testdata folder> -DWORK=<scratch folder>
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit status ${status}\n${out}\n${err}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
  set(last_err "${err}" PARENT_SCOPE)
endfunction()
function(expect regex)
  if(NOT last_out MATCHES "${regex}")
    message(FATAL_ERROR "expected '${regex}', got:\n${last_out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(old ${DATA}/old-8x4.png)  # red
set(new ${DATA}/new-8x4.png)  # blue

# A 100 ms fade: the old picture until the first tick, five frames a 20 ms tick apart, the last
# one held a second. Nothing on standard output without --out.
run(${NYXFX} render ${old} ${new} --effect Fade --time 100 --apng ${WORK}/fade.png --gif ${WORK}/fade.gif)
if(NOT last_out STREQUAL "")
  message(FATAL_ERROR "render without --out printed: ${last_out}")
endif()
# Standard error is no terminal here: no progress line.
if(NOT last_err STREQUAL "")
  message(FATAL_ERROR "render wrote on standard error: ${last_err}")
endif()
run(${READBACK} ${WORK}/fade.png 3,2)
expect("^apng 8x4 frames 6 delays 20,20,20,20,20,1000\nfirst 3,2 ff0000\n$")
run(${READBACK} ${WORK}/fade.gif 3,2)
expect("^gif 8x4 frames 6 delays 20,20,20,20,20,1000\nfirst 3,2 ff0000\nlast 3,2 0000ff\n$")

# Resampled to 10 frames a second: samples at 0, 100, ... 1000 ms see the old picture once and
# the last frame ten times, so two frames remain.
run(${NYXFX} render ${old} ${new} --effect Fade --time 100 --fps 10 --apng ${WORK}/fps.png --gif ${WORK}/fps.gif)
run(${READBACK} ${WORK}/fps.png)
expect("^apng 8x4 frames 2 delays 100,1000\n")
run(${READBACK} ${WORK}/fps.gif)
expect("^gif 8x4 frames 2 delays 100,1000\n")

# Frames and the animated picture together: the folder's list is printed as before.
run(${NYXFX} render ${old} ${new} --effect Fade --time 50 --out ${WORK}/frames --gif ${WORK}/both.gif)
expect("^frame-0001.png 40\nframe-0002.png 80\nframe-0003.png 100\n$")
run(${READBACK} ${WORK}/both.gif)
expect("^gif 8x4 frames 4 delays 20,20,20,1000\n")

# The gallery: 59 rows (58 effects and the bitmap pseudo-effect) of 40 x 30 cells under a 22-pixel
# header, labels in a 250-pixel column. At 0 % a cell is the old sample, at 100 % the new one, in
# the first row and in the last (bitmap) row, and every label has text in it.
run(${NYXFX} gallery --out ${WORK}/gallery.png --cell 40x30 --percents 0,100)
expect("^.*gallery.png 342x2032, 59 effects\n$")
run(${READBACK} ${WORK}/gallery.png 251,23 295,23 251,2023 295,2023 ink:0,22,250,30 ink:0,1994,250,30 ink:0,2024,342,8)
expect("^png 342x2032 frames 1 delays -\nfirst 251,23 1848a0\nfirst 295,23 f0a030\nfirst 251,2023 1848a0\nfirst 295,2023 f0a030\nfirst ink [1-9][0-9]+\nfirst ink [1-9][0-9]+\nfirst ink 0\n$")

# A GIF of many-coloured frames (two galleries, old and new samples) goes through the palette cut.
run(${NYXFX} gallery --out ${WORK}/g0.png --cell 40x30 --percents 0)
run(${NYXFX} gallery --out ${WORK}/g100.png --cell 40x30 --percents 100)
run(${NYXFX} render ${WORK}/g0.png ${WORK}/g100.png --effect Fade --time 60 --gif ${WORK}/many.gif --apng ${WORK}/many.png)
run(${READBACK} ${WORK}/many.gif 251,23 295,23)
expect("^gif 298x2032 frames 4 delays 20,20,20,1000\nfirst 251,23 [0-9a-f]+\nfirst 295,23 [0-9a-f]+\nlast 251,23 [0-9a-f]+\n")
run(${READBACK} ${WORK}/many.png 251,23)
expect("^apng 298x2032 frames 4 delays 20,20,20,1000\nfirst 251,23 1848a0\n$")
