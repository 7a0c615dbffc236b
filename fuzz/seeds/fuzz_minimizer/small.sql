select /*+ full(t) */ a, 'x  y' -- c
from t where b = 1 - -1 and c = q'[it's]'