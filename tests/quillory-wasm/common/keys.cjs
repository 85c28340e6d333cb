// Published phrase → address pairings of the chain's own wallet, shared by the Node tests.
"use strict";
module.exports = {
  phraseA:
    "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow " +
    "motion salt salon village raccoon chair demise neutral school confirm",
  addressA: "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt",
  zprvA:
    "zprvLxxkCBq3s5HYzkNSnNvg5ZErjFrPgrZCzZjM4b58aTfkXHwgKEwnHjV53XDAdigatnUpSNcBQmvRKgAB" +
    "gyXy4BBfNspB9v2hmqGqyRxVWFEQ",
  phraseB:
    "farm step rhythm surprise math august panther pulse protect remain anger depend " +
    "adjust sting enable poet describe stone essay blast click horse hair practice",
  addressB: "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV",
};
