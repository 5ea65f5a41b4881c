"""The fonts every help file of ours carries, and the |FONT file for them."""

from .binary import u8, u16

FACE_SLOT = 32
FACES = ("Arial",)
SWISS = 3

# (bold, half-points, RGB)
BODY, BOLD, HEADING, SUBHEADING = range(4)
DESCRIPTORS = (
    (False, 20, (0, 0, 0)),
    (True, 20, (0, 0, 0)),
    (True, 28, (0x1F, 0x2E, 0x4F)),
    (True, 22, (0x1F, 0x2E, 0x4F)),
)


def font_file():
    faces_at = 8
    descriptors_at = faces_at + FACE_SLOT * len(FACES)
    out = u16(len(FACES)) + u16(len(DESCRIPTORS)) + u16(faces_at) + u16(descriptors_at)
    for face in FACES:
        name = face.encode("ascii")
        out += name + b"\0" * (FACE_SLOT - len(name))
    for bold, half_points, rgb in DESCRIPTORS:
        out += u8(1 if bold else 0) + u8(half_points) + u8(SWISS) + u16(0)
        out += bytes(rgb) + b"\xff\xff\xff"
    return out
