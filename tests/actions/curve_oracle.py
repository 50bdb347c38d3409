# Recomputes the recorded curve values of EaseTest.cpp in single precision with
# numpy float32 arithmetic, written from the formulas independently of the C++.
# Run by hand (python3 with numpy); no test runs it.
import numpy as np
f = np.float32
def F(x): return np.float32(x)
HP=F(1.5707964); PI=F(3.1415927)
def p2(e): return np.power(F(2), F(e), dtype=np.float32)
def pw(b,e): return np.power(F(b), F(e), dtype=np.float32)
one=F(1); half=F(0.5)
def linear(t): return t
def sineIn(t): return one - np.cos(t*HP, dtype=np.float32)
def sineOut(t): return np.sin(t*HP, dtype=np.float32)
def sineInOut(t): return (np.cos(PI*t, dtype=np.float32)-one)*F(-0.5)
def quadIn(t): return t*t
def quadOut(t): return -t*(t-F(2))
def quadInOut(t):
    t2=t+t
    if t2<1: return half*t2*t2
    u=t2-one; return F(-0.5)*(u*(u-F(2))-one)
def cubicIn(t): return t*t*t
def cubicOut(t): u=t-one; return u*u*u+one
def cubicInOut(t):
    t2=t+t
    if t2<1: return half*t2*t2*t2
    u=t2-F(2); return half*(u*u*u+F(2))
def quartIn(t): return t*t*t*t
def quartOut(t): u=t-one; return -(u*u*u*u-one)
def quartInOut(t):
    t2=t+t
    if t2<1: return half*t2*t2*t2*t2
    u=t2-F(2); return F(-0.5)*(u*u*u*u-F(2))
def quintIn(t): return t*t*t*t*t
def quintOut(t): u=t-one; return u*u*u*u*u+one
def quintInOut(t):
    t2=t+t
    if t2<1: return half*t2*t2*t2*t2*t2
    u=t2-F(2); return half*(u*u*u*u*u+F(2))
def expoIn(t): return F(0) if t==0 else p2(F(10)*(t-one))-F(0.001)
def expoOut(t): return one if t==1 else one-p2(F(-10)*t)
def expoInOut(t):
    t2=t+t; u=t2-one
    if t2<1: return half*p2(F(10)*u)
    return half*(F(2)-p2(F(-10)*u))
def circIn(t):
    sq=one-t*t
    return -F(np.sqrt(np.float64(sq))-1.0)
def circOut(t): u=t-one; return np.sqrt(one-u*u, dtype=np.float32)
def circInOut(t):
    t2=t+t
    if t2<1:
        sq=one-t2*t2; return F(-0.5*(np.sqrt(np.float64(sq))-1.0))
    u=t2-F(2); sq=one-u*u; return F(0.5*(np.sqrt(np.float64(sq))+1.0))
def ang(x,p): return x*PI*F(2)/p
def elIn(t,p):
    if t==0 or t==1: return t
    s=p/F(4); u=t-one
    return -p2(F(10)*u)*np.sin(ang(u-s,p), dtype=np.float32)
def elOut(t,p):
    if t==0 or t==1: return t
    s=p/F(4)
    return p2(F(-10)*t)*np.sin(ang(t-s,p), dtype=np.float32)+one
def elInOut(t,p):
    if t==0 or t==1: return t
    if p==0: p=F(0.45000002)
    s=p/F(4); u=t+t-one
    if u<0: return F(-0.5)*p2(F(10)*u)*np.sin(ang(u-s,p), dtype=np.float32)
    return p2(F(-10)*u)*np.sin(ang(u-s,p), dtype=np.float32)*half+one
def backIn(t): return t*t*(F(2.70158)*t-F(1.70158))
def backOut(t): u=t-one; return u*u*(F(2.70158)*u+F(1.70158))+one
def backInOut(t):
    t2=t+t
    if t2<1: return half*t2*t2*(F(3.5949094)*t2-F(2.5949094))
    u=t2-F(2); return half*u*u*(F(3.5949094)*u+F(2.5949094))+one
def bt(t):
    d=float(t)
    if d<1/2.75: return F(7.5625)*t*t
    if d<2/2.75: u=t-F(0.54545456); return F(7.5625)*u*u+F(0.75)
    if d<2.5/2.75: u=t-F(0.8181818); return F(7.5625)*u*u+F(0.9375)
    u=t-F(0.95454544); return F(7.5625)*u*u+F(0.984375)
def bIn(t): return one-bt(one-t)
def bOut(t): return bt(t)
def bInOut(t):
    if t<0.5: return (one-bt(one-t*F(2)))*half
    return bt(t*F(2)-one)*half+half
def eIn(t,r): return pw(t,r)
def eOut(t,r): return pw(t,one/r)
def eInOut(t,r):
    t2=t+t
    if t2<1: return half*pw(t2,r)
    return one-half*pw(F(2)-t2,r)
def bez(a,b,c,d,t):
    a,b,c,d=F(a),F(b),F(c),F(d); u=one-t
    return a*pw(u,3)+F(3)*b*t*pw(u,2)+F(3)*c*pw(t,2)*u+d*pw(t,3)

ts=[F(0),F(0.25),F(0.5),F(0.75),F(1)]
rows=[("linear",linear),("sineEaseIn",sineIn),("sineEaseOut",sineOut),("sineEaseInOut",sineInOut),
("quadEaseIn",quadIn),("quadEaseOut",quadOut),("quadEaseInOut",quadInOut),
("cubicEaseIn",cubicIn),("cubicEaseOut",cubicOut),("cubicEaseInOut",cubicInOut),
("quartEaseIn",quartIn),("quartEaseOut",quartOut),("quartEaseInOut",quartInOut),
("quintEaseIn",quintIn),("quintEaseOut",quintOut),("quintEaseInOut",quintInOut),
("expoEaseIn",expoIn),("expoEaseOut",expoOut),("expoEaseInOut",expoInOut),
("circEaseIn",circIn),("circEaseOut",circOut),("circEaseInOut",circInOut),
("elasticEaseIn 0.3",lambda t:elIn(t,F(0.3))),("elasticEaseOut 0.3",lambda t:elOut(t,F(0.3))),("elasticEaseInOut 0.3",lambda t:elInOut(t,F(0.3))),
("elasticEaseInOut 0",lambda t:elInOut(t,F(0))),
("backEaseIn",backIn),("backEaseOut",backOut),("backEaseInOut",backInOut),
("bounceEaseIn",bIn),("bounceEaseOut",bOut),("bounceEaseInOut",bInOut),
("easeIn 2",lambda t:eIn(t,F(2))),("easeOut 2",lambda t:eOut(t,F(2))),("easeInOut 2",lambda t:eInOut(t,F(2))),
("easeIn 0.5",lambda t:eIn(t,F(0.5))),("easeInOut 3",lambda t:eInOut(t,F(3))),
("bezierat 0 .5 1 1",lambda t:bez(0,0.5,1,1,t)),("bezierat 1 1 .5 0",lambda t:bez(1,1,0.5,0,t)),
]
for name,fn in rows:
    vals=[F(fn(t)) for t in ts]
    print("%-22s"%name, ", ".join(repr(float(v)) for v in vals))
