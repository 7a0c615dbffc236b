create or replace type [Name] as object
(
  -- [Purpose]
  -- [OSUSER], [Date] [Time]

  [mouse position]
)
