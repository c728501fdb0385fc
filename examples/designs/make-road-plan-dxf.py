#!/usr/bin/python3
"""Writes road-plan.dxf, the example road drawn as a DXF drawing would carry it, from the content
of road-plan.json and the cells of cells.json: layers for the levels, line types for the line
styles, the text and dimension styles, the cells as blocks (MANHOLE with the ASSET attributes),
and the elements as lines, arcs, polylines, hatches, texts, a multi-line text, a dimension and
inserts.  What DXF has no place for (the reference to the border sheet, item types, text frames)
is left out.

Usage: /usr/bin/python3 make-road-plan-dxf.py [OUT.dxf]   (Debian's interpreter, with python3-ezdxf)
"""
import json
import os
import sys

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
UOR = 1000.0  # units of resolution per metre in road-plan.json
LINEWEIGHTS = [0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211]
# The standard line styles 1-7 as the line types ezdxf sets up.
STYLES = {0: "Continuous", 1: "DOT", 2: "DASHED", 3: "DASHED2", 4: "DASHDOT", 5: "DASHEDX2", 6: "DIVIDE", 7: "CENTER"}


def m(v):
    return v / UOR


def pt(p):
    return (m(p[0]), m(p[1]))


def colour_attribs(e, key="colour"):
    c = e.get(key)
    if c is None or c == "ByLevel":
        return {}
    if c == "ByCell":
        return {"color": 0}
    if isinstance(c, list):
        return {"true_color": ezdxf.rgb2int(tuple(c))}
    return {"color": 7 if c == 0 else c}


def symbology(e):
    a = {"layer": e.get("level", "0")}
    a.update(colour_attribs(e))
    w = e.get("weight")
    if w == "ByCell":
        a["lineweight"] = -2
    elif isinstance(w, int):
        a["lineweight"] = LINEWEIGHTS[min(w, 23)]
    s = e.get("style")
    if s == "ByCell":
        a["linetype"] = "BYBLOCK"
    elif isinstance(s, int):
        a["linetype"] = STYLES.get(s, "Continuous")
    elif isinstance(s, str) and s != "ByLevel":
        a["linetype"] = s
    return a


def justification(j):
    """Justification 0-14 as TEXT alignment (horizontal, vertical)."""
    col, row = divmod(j, 6) if j < 15 else (0, 2)
    h = {0: 0, 1: 1, 2: 2}.get(col, 0)
    v = {0: 3, 1: 2, 2: 0}.get(row, 0)
    return h, v


def add_text(space, e, style):
    a = symbology(e)
    a.update({"style": style, "height": m(e["height"]), "rotation": e.get("rotation", 0)})
    if e.get("width") and e.get("height"):
        a["width"] = e["width"] / e["height"]
    t = space.add_text(e["text"], dxfattribs=a)
    h, v = justification(e.get("justification", 2))
    t.dxf.halign, t.dxf.valign = h, v
    t.dxf.insert = pt(e["origin"])
    if h or v:
        t.dxf.align_point = pt(e["origin"])


def add_element(doc, space, e, styles):
    t = e["type"]
    a = symbology(e)
    if t == "line":
        space.add_line(pt(e["points"][0]), pt(e["points"][1]), dxfattribs=a)
    elif t == "lineString":
        space.add_lwpolyline([pt(p) for p in e["points"]], dxfattribs=a)
    elif t == "shape":
        pts = [pt(p) for p in e["points"]][:-1]
        if e.get("fill") == "opaque":
            fill = dict(a)
            fill.update(colour_attribs(e, "fillColour"))
            h = space.add_hatch(color=fill.get("color", 256), dxfattribs=fill)
            h.paths.add_polyline_path(pts, is_closed=True)
        else:
            space.add_lwpolyline(pts, close=True, dxfattribs=a)
    elif t == "complexShape":
        pts = []
        for c in e["components"]:
            for p in c["points"]:
                if not pts or pts[-1] != pt(p):
                    pts.append(pt(p))
        if pts[0] == pts[-1]:
            pts.pop()
        pat = e.get("pattern")
        if pat:
            h = space.add_hatch(color=a.get("color", 256), dxfattribs=a)
            # ANSI31 draws lines at 45 degrees, 3.175 drawing units apart at scale 1.
            h.set_pattern_fill("ANSI31", scale=m(pat["spacing"]) / 3.175, angle=pat.get("angle", 45) - 45)
            h.paths.add_polyline_path(pts, is_closed=True)
        else:
            space.add_lwpolyline(pts, close=True, dxfattribs=a)
    elif t == "ellipse":
        space.add_circle(pt(e["origin"]), m(e["primary"]), dxfattribs=a)
    elif t == "arc":
        start = e.get("start", 0)
        space.add_arc(pt(e["origin"]), m(e["primary"]), start, start + e.get("sweep", 360), dxfattribs=a)
    elif t == "text":
        add_text(space, e, styles.get(e.get("textStyle"), "Standard"))
    elif t == "textNode":
        lines = "\\P".join(c["text"] for c in e["components"])
        a.update({"style": e.get("textStyle", "Standard"), "char_height": m(e["height"]), "insert": pt(e["origin"]),
                  "attachment_point": 1})
        space.add_mtext(lines, dxfattribs=a)
    elif t == "dimension":
        p1, p2, base = (pt(p) for p in e["points"])
        a.pop("linetype", None)
        dim = space.add_linear_dim(base=base, p1=p1, p2=p2, angle=90, dimstyle=e["dimStyle"], dxfattribs=a)
        dim.render()
    elif t == "cell":
        scale = e.get("scale", 1)
        a.update({"xscale": scale, "yscale": scale, "rotation": e.get("rotation", 0)})
        ref = space.add_blockref(e["name"], pt(e["origin"]), dxfattribs=a)
        tags = {tg["tag"]: str(tg["value"]) for tg in e.get("tags", [])}
        if tags:
            ref.add_auto_attribs(tags)
    else:
        raise SystemExit("no DXF form for element type " + t)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "road-plan.dxf")
    plan = json.load(open(os.path.join(HERE, "road-plan.json"), encoding="utf-8"))
    cells = json.load(open(os.path.join(HERE, "cells.json"), encoding="utf-8"))
    doc = ezdxf.new("R2018", setup=True)
    doc.header["$INSUNITS"] = 6
    doc.header["$MEASUREMENT"] = 1
    for name, pattern in (("CENTRE", [2.0, 1.25, -0.25, 0.5, -0.25]), ("HIDDEN-PIPE", [1.0, 0.5, -0.5])):
        doc.linetypes.add(name, pattern=pattern, description=name.title())
    for lv in plan["levels"] + cells["levels"]:
        if lv["name"] in doc.layers:
            continue
        colour = lv.get("colour", 7)
        attrs = {"color": 7 if colour == 0 else colour, "lineweight": LINEWEIGHTS[min(lv.get("weight", 0), 23)]}
        style = lv.get("style", 0)
        attrs["linetype"] = style if isinstance(style, str) else STYLES.get(style, "Continuous")
        layer = doc.layers.add(lv["name"], **attrs)
        if lv.get("description"):
            layer.description = lv["description"]
    fonts = {f["name"]: f["name"].lower() + ".shx" for f in plan["fonts"]}
    styles = {}
    for ts in plan["textStyles"]:
        doc.styles.add(ts["name"], font=fonts[ts["font"]]).dxf.height = 0
        styles[ts["name"]] = ts["name"]
    for ds in plan["dimensionStyles"]:
        d = doc.dimstyles.new(ds["name"])
        d.dxf.dimtxt = m(ds["textHeight"])
        d.dxf.dimasz = m(ds["termWidth"])
        d.dxf.dimexo = m(ds["extOffset"])
        d.dxf.dimexe = m(ds["extOverlap"])
        d.dxf.dimtxsty = ds.get("textStyle", "Standard")
    for cell in cells["models"]:
        block = doc.blocks.new(cell["name"])
        for e in cell["elements"]:
            add_element(doc, block, e, styles)
        if cell["name"] == "MANHOLE":
            for tag in plan["tagSets"][0]["tags"]:
                block.add_attdef(tag["name"], (0, -1), dxfattribs={"prompt": tag.get("prompt", ""), "height": 0.3, "layer": "DRAINAGE"})
    msp = doc.modelspace()
    for e in plan["models"][0]["elements"]:
        add_element(doc, msp, e, styles)
    doc.saveas(out)


if __name__ == "__main__":
    main()
