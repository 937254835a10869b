#!/usr/bin/env python3
# Writes the items demonstration's shape descriptions (game/shapes/*.txt) from
# their boxes and wedge: python3 tools/itemShapes.py game/shapes
import math, sys, os
out = sys.argv[1]

def box_faces(x0,y0,z0,x1,y1,z1):
    # each face: list of corners counter-clockwise seen from outside, and its normal
    return [
        ([(x1,y0,z0),(x1,y1,z0),(x1,y1,z1),(x1,y0,z1)], (1,0,0)),
        ([(x0,y1,z0),(x0,y0,z0),(x0,y0,z1),(x0,y1,z1)], (-1,0,0)),
        ([(x1,y1,z0),(x0,y1,z0),(x0,y1,z1),(x1,y1,z1)], (0,1,0)),
        ([(x0,y0,z0),(x1,y0,z0),(x1,y0,z1),(x0,y0,z1)], (0,-1,0)),
        ([(x0,y0,z1),(x1,y0,z1),(x1,y1,z1),(x0,y1,z1)], (0,0,1)),
        ([(x0,y1,z0),(x1,y1,z0),(x1,y0,z0),(x0,y0,z0)], (0,0,-1)),
    ]

def wedge_faces(x0,x1,y0,y1,h):
    s = math.hypot(h, y1-y0)
    n = (0, -h/s, (y1-y0)/s)
    return [
        ([(x0,y0,0),(x0,y1,0),(x1,y1,0),(x1,y0,0)], (0,0,-1)),
        ([(x1,y1,0),(x0,y1,0),(x0,y1,h),(x1,y1,h)], (0,1,0)),
        ([(x0,y0,0),(x1,y0,0),(x1,y1,h),(x0,y1,h)], n),
        ([(x1,y0,0),(x1,y1,0),(x1,y1,h)], (1,0,0)),
        ([(x0,y1,0),(x0,y0,0),(x0,y1,h)], (-1,0,0)),
    ]

def fmt(v):
    return ('%.4f' % v).rstrip('0').rstrip('.') if v != int(v) else str(int(v))

def mesh(faces, material, for_rays):
    verts, tverts, norms, idx = [], [], [], []
    for corners, n in faces:
        base = len(verts)
        uv = [(0,0),(1,0),(1,1),(0,1)]
        for k, c in enumerate(corners):
            verts.append(c); norms.append(n); tverts.append(uv[k % 4])
        for k in range(1, len(corners) - 1):
            a, b, c = base, base + k, base + k + 1   # counter-clockwise from outside
            idx += [a, b, c] if for_rays else [a, c, b]
    lo = [min(v[i] for v in verts) for i in range(3)]
    hi = [max(v[i] for v in verts) for i in range(3)]
    centre = [(lo[i] + hi[i]) / 2 for i in range(3)]
    radius = math.ceil(max(math.dist(v, centre) for v in verts))
    lines = ['mesh 0',
             '   bounds ' + ' '.join(fmt(v) for v in lo + hi),
             '   center ' + ' '.join(fmt(v) for v in centre),
             '   radius %d' % radius,
             '   verts ' + ' '.join(fmt(c) for v in verts for c in v),
             '   tverts ' + ' '.join(fmt(c) for t in tverts for c in t),
             '   norms ' + ' '.join(fmt(c) for v in norms for c in v),
             '   indices ' + ' '.join(str(i) for i in idx),
             '   prim 0 %d %d' % (len(idx), material),
             '   vpf %d' % len(verts),
             'end']
    return lines, lo, hi

def scenery(name, comment, faces, material, size=16):
    """A drawn level, a collision level and its sight level, one object."""
    text = ['# ' + l for l in comment] + ['version 25', 'node root -', 'object ColBody root 0 3',
            'subshape 0 0 0 1 1 0', 'objectstate 1 0 0',
            'detail detail%d 0 0 %d -1 -1 0' % (size, size), 'detail Collision-1 0 1 -1 -1 -1 0',
            'detail LOS-10 0 2 -1 -1 -1 0', 'smallest 2 0']
    drawn, lo, hi = mesh(faces, 0, False)
    solid, _, _ = mesh(faces, 0, False)
    seen, _, _ = mesh(faces, 0, True)
    centre = [(lo[i] + hi[i]) / 2 for i in range(3)]
    radius = max(math.dist(lo, centre), 0.5)
    text.append('bounds %s %s %s %s' % (fmt(round(radius, 3)), fmt(round(radius, 3)), ' '.join(fmt(v) for v in centre),
                                        ' '.join(fmt(v) for v in lo + hi)))
    text += drawn + solid + seen
    text.append('material %s 3' % material)
    open(os.path.join(out, name + '.txt'), 'w').write('\n'.join(text) + '\n')

common = ['The drawn level, the collision level "Collision-1" and its sight level',
          '"LOS-10" are one box object each: drawing and the poly lists that moving',
          'boxes sweep against take triangles clockwise seen from outside, rays',
          'through a mesh take them counter-clockwise, so the sight level is wound',
          'the other way. This file is written by tools/itemShapes.py;',
          'tools/run-engine.sh writes shapes/<name>.dts from it with the shape writer.']
scenery('pad', ['The landing pad of the items demonstration (items.cs): a blue slab 16 by',
                '16, 0.2 thick, its top at z 0, where thrown items fall and rest.'] + common,
        box_faces(-8, -8, -0.2, 8, 8, 0), 'body_blue.png', 8)
scenery('ramp', ['The ramp of the items demonstration: a white wedge 4 wide and 8 long',
                 'rising to 2 at its far end (+y), which the mover drives up.'] + common,
        wedge_faces(-2, 2, 0, 8, 2), 'paddle.png', 16)
scenery('pillar', ['A pillar of the items demonstration: an orange post 1 by 1 and 3 high',
                   'that stops the mover.'] + common,
        box_faces(-0.5, -0.5, 0, 0.5, 0.5, 3), 'far_base.png', 16)

def shape_base(name, comment, objects, nodes, sequences, size=32):
    """A shape-based object's shape: objects (name, node, faces, material)."""
    text = ['# ' + l for l in comment] + ['version 25']
    for n, parent, at in nodes:
        text.append('node %s %s at %s' % (n, parent, ' '.join(fmt(v) for v in at)) if parent else 'node %s -' % n)
    meshes, lo, hi = [], [1e9] * 3, [-1e9] * 3
    materials = []
    for k, (oname, node, faces, material) in enumerate(objects):
        text.append('object %s %s %d 1' % (oname, node, k))
        if material not in materials:
            materials.append(material)
        lines, l, h = mesh(faces, materials.index(material), False)
        offset = [0, 0, 0]
        for nn, parent, at in nodes:
            if nn == node and parent:
                offset = at
        lo = [min(lo[i], l[i] + offset[i]) for i in range(3)]
        hi = [max(hi[i], h[i] + offset[i]) for i in range(3)]
        meshes += lines
    text.append('subshape 0 0 0 %d %d 0' % (len(nodes), len(objects)))
    text += ['objectstate 1 0 0'] * len(objects)
    text.append('detail detail%d 0 0 %d -1 -1 0' % (size, size))
    text.append('smallest 2 0')
    centre = [(lo[i] + hi[i]) / 2 for i in range(3)]
    radius = max(math.dist(lo, centre), 0.5)
    text.append('bounds %s %s %s %s' % (fmt(round(radius, 3)), fmt(round(radius, 3)), ' '.join(fmt(v) for v in centre),
                                        ' '.join(fmt(v) for v in lo + hi)))
    text += meshes
    for m in materials:
        text.append('material %s 3' % m)
    text += sequences
    open(os.path.join(out, name + '.txt'), 'w').write('\n'.join(text) + '\n')

tail = ['This file is written by tools/itemShapes.py; tools/run-engine.sh writes',
        'shapes/<name>.dts from it with the shape writer.']
shape_base('pickup', ['A pickup of the items demonstration: a yellow block 0.5 on each side',
                      'standing on its base (z 0 to 0.5), drawn as an item.'] + tail,
           [('body', 'root', box_faces(-0.25, -0.25, 0, 0.25, 0.25, 0.5), 'beacon_a.png')],
           [('root', None, None)], [])
def turn(degrees):
    h = math.radians(degrees) / 2
    return '0 0 %d %d' % (round(math.sin(h) * 32767), round(math.cos(h) * 32767))
shape_base('generator', ['The generator of the items demonstration: a red block 2 by 2 and 1.2',
                         'high with a white vane on its "rotor" node on top; its cyclic "hum"',
                         'sequence turns the vane round once a second.'] + tail,
           [('body', 'root', box_faces(-1, -1, 0, 1, 1, 1.2), 'body_base.png'),
            ('vane', 'rotor', box_faces(-0.9, -0.1, 0, 0.9, 0.1, 0.2), 'paddle.png')],
           [('root', None, None), ('rotor', 'root', (0, 0, 1.2))],
           ['sequence hum 3 duration 1 flags 16',
            '   rotation rotor %s %s %s' % (turn(0), turn(120), turn(240)), 'end'])
shape_base('beacon', ['The far beacon of the items demonstration: a magenta mast 0.6 wide and',
                      '12 high, a scope-always shape every client has wherever it stands.'] + tail,
           [('mast', 'root', box_faces(-0.3, -0.3, 0, 0.3, 0.3, 12), 'beacon_b.png')],
           [('root', None, None)], [])
shape_base('pillar_parts', ['The breakable pillar in pieces (items.cs): its three blocks, one a node',
                            'each, which a destroyed pillar throws out as debris.'] + tail,
           [('low', 'low', box_faces(-0.5, -0.5, 0, 0.5, 0.5, 1), 'far_base.png'),
            ('middle', 'middle', box_faces(-0.5, -0.5, 0, 0.5, 0.5, 1), 'far_base.png'),
            ('top', 'top', box_faces(-0.5, -0.5, 0, 0.5, 0.5, 1), 'far_base.png')],
           [('root', None, None), ('low', 'root', (0, 0, 0)), ('middle', 'root', (0, 0, 1)),
            ('top', 'root', (0, 0, 2))], [], 16)
