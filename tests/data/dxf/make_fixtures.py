#!/usr/bin/python3
"""Writes the DXF drawings the reader's tests read, with ezdxf, and beside each one what ezdxf
itself reads back from it (NAME.expect.json): the version, units, layers, line types, text and
dimension styles, blocks with their attribute definitions, and every entity of model space in
order with its symbology.  The tests hold our reading of each drawing against that file.

Usage: /usr/bin/python3 make_fixtures.py OUTDIR
(Debian's interpreter: it has python3-ezdxf.)
"""
import json
import math
import os
import sys

import ezdxf
from ezdxf.math import Vec3


def add_layers(doc):
    doc.layers.add("Walls", color=1, linetype="DASHED", lineweight=50)
    hidden = doc.layers.add("Hidden", color=3)
    hidden.off()
    frozen = doc.layers.add("Frozen", color=4)
    frozen.freeze()
    doc.layers.add("Rgb", true_color=ezdxf.rgb2int((10, 20, 30)))
    doc.layers.add("Straße Ω", color=5, lineweight=13)


def add_blocks(doc):
    inner = doc.blocks.new("Inner", base_point=(1, 1))
    inner.add_circle((1, 1), 0.5, dxfattribs={"color": 0})
    inner.add_attdef("MARK", (1, 0), dxfattribs={"prompt": "Mark", "height": 0.25}).dxf.text = "M-?"
    outer = doc.blocks.new("Outer", base_point=(0, 0))
    outer.add_line((0, 0), (2, 0), dxfattribs={"color": 0, "lineweight": -2, "linetype": "BYBLOCK"})
    outer.add_blockref("Inner", (3, 0))
    outer.add_attdef("ID", (0, -1), dxfattribs={"prompt": "Asset id", "height": 0.25})
    outer.add_attdef("NOTE", (0, -2), dxfattribs={"prompt": "Note", "height": 0.25, "flags": 1})


def add_entities(doc, msp, rich):
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "Walls"})
    msp.add_line((0, 1), (10, 1), dxfattribs={"layer": "Walls", "color": 0, "lineweight": -2, "linetype": "BYBLOCK"})
    msp.add_line((0, 2), (10, 2), dxfattribs={"layer": "Walls", "color": 3, "lineweight": 35, "linetype": "CENTER"})
    msp.add_line((0, 3), (10, 3), dxfattribs={"layer": "Rgb", "lineweight": 211, "linetype": "Continuous"})
    # R12 has no light polylines: its 2D polylines carry the same vertices and bulges.
    poly = msp.add_polyline2d if doc.dxfversion == "AC1009" else msp.add_lwpolyline
    poly([(0, 5), (4, 5), (4, 8), (0, 8)], close=True, dxfattribs={"layer": "Hidden", "color": 6})
    poly([(10, 5, 0, 0, 1), (14, 5, 0, 0, 0), (14, 8, 0, 0, 0)], format="xyseb", dxfattribs={"layer": "Walls"})
    msp.add_polyline2d([(20, 0), (25, 0), (25, 4)], dxfattribs={"layer": "Walls"})
    msp.add_circle((30, 0), 2, dxfattribs={"layer": "Straße Ω"})
    msp.add_arc((40, 0), 3, 30, 120, dxfattribs={"layer": "Straße Ω", "color": 2})
    msp.add_point((50, 0), dxfattribs={"layer": "Frozen"})
    msp.add_solid([(60, 0), (64, 0), (60, 3), (64, 3)], dxfattribs={"color": 1})
    msp.add_text("Größe 20%%d %%p0.5 \\U+03A9", height=2.5, dxfattribs={"layer": "Straße Ω", "style": "OpenSans", "rotation": 30,
                                                                         "insert": (70, 0)})
    t = msp.add_text("Centre", height=1.5, dxfattribs={"halign": 1, "valign": 2, "insert": (70, 10), "align_point": (72, 10)})
    t.dxf.style = "Standard"
    ref = msp.add_blockref("Outer", (80, 0), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 45, "color": 2})
    ref.add_auto_attribs({"ID": "A-17", "NOTE": "Straße"})
    msp.add_blockref("Inner", (90, 0), dxfattribs={"layer": "Walls"}).add_auto_attribs({"MARK": "K1"})
    if not rich:
        return
    msp.add_line((0, 4), (10, 4), dxfattribs={"layer": "Rgb", "true_color": ezdxf.rgb2int((200, 100, 50))})
    msp.add_ellipse((100, 0), major_axis=(4, 2), ratio=0.5, dxfattribs={"layer": "Walls"})
    msp.add_ellipse((110, 0), major_axis=(0, 3), ratio=0.25, start_param=0, end_param=math.pi / 2)
    msp.add_spline_control_frame([(120, 0), (122, 3), (125, 1), (128, 4)]).dxf.layer = "Walls"
    msp.add_spline([(130, 0), (132, 3), (135, 1), (138, 4)], dxfattribs={"layer": "Walls"})
    msp.add_mtext("First {\\fArial|b1;bold} line\\PSecond \\H2.5;line\\P%%c 30", dxfattribs={
        "insert": (140, 0), "char_height": 1.2, "attachment_point": 5, "style": "OpenSans", "layer": "Straße Ω"})
    h = msp.add_hatch(color=3, dxfattribs={"layer": "Hidden"})
    h.paths.add_polyline_path([(150, 0), (155, 0), (155, 5), (150, 5)], is_closed=True, flags=1)
    h.paths.add_polyline_path([(151, 1), (152, 1), (152, 2)], is_closed=True, flags=0)
    p = msp.add_hatch(color=256, dxfattribs={"layer": "Walls"})
    p.set_pattern_fill("ANSI31", scale=2.0, angle=0)
    ep = p.paths.add_edge_path()
    ep.add_line((160, 0), (165, 0))
    ep.add_arc((165, 2.5), 2.5, -90, 90)
    ep.add_line((165, 5), (160, 5))
    ep.add_line((160, 5), (160, 0))
    dim = msp.add_linear_dim(base=(170, 5), p1=(170, 0), p2=(180, 0), dimstyle="EZDXF", dxfattribs={"layer": "Walls"})
    dim.render()
    msp.add_3dface([(190, 0), (194, 0), (194, 4), (190, 4)], dxfattribs={"color": 4})
    msp.add_polyline3d([(200, 0, 0), (205, 0, 0), (205, 5, 0)], dxfattribs={"layer": "Walls"})
    msp.add_leader([(210, 0), (212, 2), (215, 2)], dimstyle="EZDXF", dxfattribs={"layer": "Walls"})
    msp.add_xline((0, 0), (1, 1))
    msp.add_ray((0, 0), (1, 0))


def expect(path):
    """What ezdxf reads from the file: the facts our reader must agree with."""
    doc = ezdxf.readfile(path)
    out = {"version": doc.dxfversion, "encoding": doc.encoding, "insunits": doc.header.get("$INSUNITS", 0)}
    out["layers"] = [{"name": l.dxf.name, "color": l.get_color(), "true_color": l.dxf.get("true_color"),
                      "on": l.is_on(), "frozen": l.is_frozen(), "linetype": l.dxf.linetype,
                      "lineweight": l.dxf.get("lineweight", -3)} for l in doc.layers]
    out["linetypes"] = [lt.dxf.name for lt in doc.linetypes]
    out["styles"] = [{"name": s.dxf.name, "font": s.dxf.get("font", ""), "height": s.dxf.get("height", 0),
                      "width": s.dxf.get("width", 1)} for s in doc.styles if s.dxf.name and not (s.dxf.get("flags", 0) & 1)]
    out["dimstyles"] = [{"name": d.dxf.name, "dimtxt": d.dxf.get("dimtxt", 0.18), "dimasz": d.dxf.get("dimasz", 0.18)}
                        for d in doc.dimstyles]
    blocks = []
    for b in doc.blocks:
        if b.name.startswith("*"):
            continue
        blocks.append({"name": b.name, "entities": [e.dxftype() for e in b if e.dxftype() != "ATTDEF"],
                       "attdefs": [{"tag": a.dxf.tag, "prompt": a.dxf.get("prompt", ""), "default": a.dxf.get("text", ""),
                                    "invisible": bool(a.dxf.get("flags", 0) & 1)} for a in b.query("ATTDEF")]})
    out["blocks"] = blocks
    ents = []
    for e in doc.modelspace():
        d = {"type": e.dxftype(), "layer": e.dxf.layer, "color": e.dxf.get("color", 256),
             "true_color": e.dxf.get("true_color"), "lineweight": e.dxf.get("lineweight", -1),
             "linetype": e.dxf.get("linetype", "BYLAYER")}
        if e.dxftype() == "INSERT":
            d["block"] = e.dxf.name
            d["scale"] = [e.dxf.xscale, e.dxf.yscale, e.dxf.zscale]
            d["rotation"] = e.dxf.rotation
            d["attribs"] = [{"tag": a.dxf.tag, "text": a.dxf.text, "invisible": bool(a.dxf.get("flags", 0) & 1)} for a in e.attribs]
        if e.dxftype() == "TEXT":
            d["text"] = e.dxf.text
            d["style"] = e.dxf.style
            d["height"] = e.dxf.height
            d["rotation"] = e.dxf.rotation
        if e.dxftype() == "MTEXT":
            d["lines"] = e.plain_text(split=True)
        if e.dxftype() == "HATCH":
            d["paths"] = len(e.paths)
        if e.dxftype() in ("DIMENSION", "LEADER"):
            d["dimstyle"] = e.dxf.dimstyle
        if e.dxftype() in ("CIRCLE", "ARC"):
            d["center"] = list(e.dxf.center)
            d["radius"] = e.dxf.radius
            ocs = e.ocs()
            d["wcs_center"] = list(ocs.to_wcs(e.dxf.center))
            d["ux"], d["uz"] = list(ocs.ux), list(ocs.uz)
        if e.dxftype() == "LINE":
            d["points"] = [list(e.dxf.start), list(e.dxf.end)]
        ents.append(d)
    out["entities"] = ents
    return out


def write(doc, outdir, name):
    path = os.path.join(outdir, name)
    doc.saveas(path)
    with open(path[:-4] + ".expect.json", "w", encoding="utf-8") as f:
        json.dump(expect(path), f, ensure_ascii=False, indent=1, default=list)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    # Every entity kind, in the newest version.
    doc = ezdxf.new("R2018", setup=True)
    doc.header["$INSUNITS"] = 6
    add_layers(doc)
    add_blocks(doc)
    add_entities(doc, doc.modelspace(), rich=True)
    write(doc, outdir, "all-R2018.dxf")
    # A drawing that leaves the plane: entities in tilted planes and points with heights.
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_circle((1, 2, 3), 1.5, dxfattribs={"extrusion": (1, 1, 1)})
    msp.add_arc((4, 0, 2), 2, 0, 90, dxfattribs={"extrusion": (0, 1, 0)})
    msp.add_arc((4, 0, 0), 2, 0, 90, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_line((0, 0, 0), (1, 1, 5))
    msp.add_polyline3d([(0, 0, 0), (1, 0, 1), (1, 1, 2)])
    write(doc, outdir, "tilted-R2018.dxf")
    # Paper space in two layouts, each a sheet of its own name.
    doc = ezdxf.new("R2018")
    doc.modelspace().add_line((0, 0), (1, 0))
    doc.layout("Layout1").add_line((0, 0), (2, 0))
    doc.layouts.new("Sheet B").add_circle((5, 5), 1)
    write(doc, outdir, "layouts-R2018.dxf")
    # The same drawing in each version ezdxf writes; R12 in its code page.
    for ver in ("R12", "R2000", "R2004", "R2007", "R2010", "R2013"):
        doc = ezdxf.new(ver, setup=True)
        if ver != "R12":
            doc.header["$INSUNITS"] = 4
        doc.header["$DWGCODEPAGE"] = "ANSI_1252"
        add_layers(doc)
        add_blocks(doc)
        add_entities(doc, doc.modelspace(), rich=ver != "R12")
        write(doc, outdir, "all-%s.dxf" % ver)


if __name__ == "__main__":
    main()
